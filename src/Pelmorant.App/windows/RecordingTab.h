#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "model/core/Task.h"

namespace pelmorant {

class MainViewModel;

// The Recording tab's handlers (RecordingPanel.qml and RecordingPage.qml, as `main.recording`):
// Record and Stop, recording without the refused microphone, the way to the sound settings, what to
// record, the recent recordings' buttons and the recordings folder; also the tab's fixed texts. A
// handler without a view model does nothing; a row button hands in its own row, and a row of
// another type does nothing. UI thread only.
class RecordingTab final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString savedTo READ SavedTo CONSTANT)
  Q_PROPERTY(QString systemSound READ SystemSound CONSTANT)
  Q_PROPERTY(QString manualCrop READ ManualCrop CONSTANT)
  Q_PROPERTY(QString zoomTip READ ZoomTip CONSTANT)
  Q_PROPERTY(QString recordHelp READ RecordHelp CONSTANT)
  Q_PROPERTY(QString microphoneDenied READ MicrophoneDenied CONSTANT)

 public:
  // Shows the Video tab, after an edit in the video editor opened.
  using VideoTabSelector = std::function<void()>;

  RecordingTab(QObject* parent, VideoTabSelector selectVideo)
      : QObject(parent), selectVideo_(std::move(selectVideo)) {}

  void Attach(std::shared_ptr<MainViewModel> viewModel) { viewModel_ = std::move(viewModel); }

  static QString SavedTo();
  static QString SystemSound();
  static QString ManualCrop();
  static QString ZoomTip();
  static QString RecordHelp();
  static QString MicrophoneDenied();

  Q_INVOKABLE void OnRecordScreenClick() const;
  Q_INVOKABLE void OnRecordWithoutMicrophoneClick() const;
  Q_INVOKABLE void OnMicrophonePrivacyClick() const;
  Q_INVOKABLE void OnChangeScreenTargetClick() const;
  Q_INVOKABLE void OnEditLastScreenRecordingClick() const;
  Q_INVOKABLE void OnOpenRecordingsFolderClick() const;
  Q_INVOKABLE void OnOpenRecentRecordingClick(QObject* row) const;
  Q_INVOKABLE void OnRevealRecentRecordingClick(QObject* row) const;
  Q_INVOKABLE void OnEditRecentRecordingClick(QObject* row) const;

 private:
  // Shows the Video tab once the edit reports that the video editor opened it.
  void SelectVideoAfter(const char* what, Task<bool> edit) const;

  VideoTabSelector selectVideo_;
  std::shared_ptr<MainViewModel> viewModel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmorant
