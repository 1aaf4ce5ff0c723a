#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <vector>

#include "Pelmorant.App/controls/CameraPicture.h"
#include "Pelmorant.App/controls/PreviewFeed.h"
#include "model/core/BindValue.h"

namespace pelmorant {

// What the main window's preview shows: the Output Feed picture (dimmed with the feed note
// when the feed has no fresh frame), the ghost of the selected Clip and the live-over picture,
// and the 16:9 frame fitted into the space the layout gives. The pictures come from the
// preview thread (PreviewFeed), one at a time, on the UI thread.
class PreviewPresenter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the main window")
  Q_PROPERTY(pelmorant::CameraPicture* feedPicture READ FeedPicture WRITE SetFeedPicture NOTIFY picturesChanged)
  Q_PROPERTY(pelmorant::CameraPicture* ghostPicture READ GhostPicture WRITE SetGhostPicture NOTIFY picturesChanged)
  Q_PROPERTY(pelmorant::CameraPicture* livePicture READ LivePicture WRITE SetLivePicture NOTIFY picturesChanged)
  Q_PROPERTY(double feedOpacity READ FeedOpacity NOTIFY shownChanged)
  Q_PROPERTY(bool noteVisible READ NoteVisible NOTIFY shownChanged)
  Q_PROPERTY(bool liveOverVisible READ LiveOverVisible NOTIFY shownChanged)
  Q_PROPERTY(bool ghostVisible READ GhostVisible NOTIFY shownChanged)
  Q_PROPERTY(double frameWidth READ FrameWidth NOTIFY frameChanged)
  Q_PROPERTY(double frameHeight READ FrameHeight NOTIFY frameChanged)

 public:
  // `log` takes the preview thread's failures (at most once a minute per text).
  explicit PreviewPresenter(PreviewFeed::Log log, QObject* parent = nullptr);
  ~PreviewPresenter() override;

  CameraPicture* FeedPicture() const { return feedPicture_; }
  void SetFeedPicture(CameraPicture* picture);
  CameraPicture* GhostPicture() const { return ghostPicture_; }
  void SetGhostPicture(CameraPicture* picture);
  CameraPicture* LivePicture() const { return livePicture_; }
  void SetLivePicture(CameraPicture* picture);

  double FeedOpacity() const { return feedFresh_ ? 1.0 : 0.25; }
  bool NoteVisible() const { return !feedFresh_; }
  bool LiveOverVisible() const { return liveOverShown_; }
  bool GhostVisible() const { return ghostVisible_; }
  double FrameWidth() const { return frame_.width(); }
  double FrameHeight() const { return frame_.height(); }

  // The engine the preview reads (none: it reads nothing).
  void Attach(std::shared_ptr<PelmorantEngine> engine) { feed_.Attach(std::move(engine)); }
  // Whether the window is on screen with a tab that shows the camera.
  void SetRunning(bool running) { feed_.SetRunning(running); }
  bool Running() const { return feed_.Running(); }
  // Follows the view model's ShowLiveOverClip; the live-over picture goes at once when not wanted.
  void SetLiveOverWanted(bool wanted);
  // Follows the view model's GhostFrame (NV12 1920x1080, or none); a frame already shown is not
  // converted again.
  void SetGhost(const BindBytes& frame);
  // At quit: stops the preview thread and waits for it.
  void Stop() { feed_.Stop(); }

  // The 16:9 frame inside a host of `width` x `height`.
  Q_INVOKABLE void hostSizeChanged(double width, double height);
  static QSizeF FitFrame(double width, double height);

  std::uint64_t FeedReads() const { return feed_.Reads(); }
  int GhostConversions() const { return ghostConversions_; }

 signals:
  void picturesChanged();
  void shownChanged();
  void frameChanged();

 private:
  bool Post(FrameReadStatus status, bool live);
  void Present(FrameReadStatus status, bool live);

  QPointer<CameraPicture> feedPicture_;
  QPointer<CameraPicture> ghostPicture_;
  QPointer<CameraPicture> livePicture_;
  bool feedFresh_ = false;
  bool liveOverWanted_ = false;
  bool liveOverShown_ = false;
  BindBytes lastGhost_;  // the last ghost converted, kept so that its memory is not reused meanwhile
  bool ghostVisible_ = false;
  std::vector<std::uint8_t> ghostBgra_;
  int ghostConversions_ = 0;
  QSizeF frame_;
  PreviewFeed feed_;  // last: its thread stops before the rest goes
};

}  // namespace pelmorant
