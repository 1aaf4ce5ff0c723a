/*
 * Takes results from the feed's thread to the picture items and works out what the markup shows.
 * The feed calls Post, which only queues Present; Present hands over the pictures, updates the
 * flags and then tells the feed it is done. The ghost goes its own way: SetGhost converts a frame
 * in the caller's thread and keeps the converted bytes.
 */
#include "Pelmorant.App/controls/PreviewPresenter.h"

#include <QMetaObject>
#include <algorithm>

#include "model/frames/PreviewImage.h"
#include "model/time/Clocks.h"

namespace pelmorant {

PreviewPresenter::PreviewPresenter(PreviewFeed::Log log, QObject* parent)
    : QObject(parent),
      ghostBgra_(PreviewImage::kBytes),
      feed_([this](FrameReadStatus status, bool live) { return Post(status, live); }, std::move(log), MonotonicTicks) {}

PreviewPresenter::~PreviewPresenter() { feed_.Stop(); }

void PreviewPresenter::SetFeedPicture(CameraPicture* picture) {
  feedPicture_ = picture;
  emit picturesChanged();
}

void PreviewPresenter::SetGhostPicture(CameraPicture* picture) {
  ghostPicture_ = picture;
  // An item that arrives after the conversion gets the kept bytes here, since SetGhost skips a
  // frame it has already converted.
  if (ghostPicture_ && lastGhost_) ghostPicture_->SetPicture(ghostBgra_);
  emit picturesChanged();
}

void PreviewPresenter::SetLivePicture(CameraPicture* picture) {
  livePicture_ = picture;
  emit picturesChanged();
}

bool PreviewPresenter::Post(FrameReadStatus status, bool live) {
  // Queued with this presenter as context: once it is gone the picture is dropped.
  return QMetaObject::invokeMethod(
      this, [this, status, live] { Present(status, live); }, Qt::QueuedConnection);
}

void PreviewPresenter::Present(FrameReadStatus status, bool live) {
  if (status == FrameReadStatus::Fresh && feedPicture_) feedPicture_->SetPicture(feed_.FeedPicture());
  if (live && livePicture_) livePicture_->SetPicture(feed_.LivePicture());
  // An invalid read keeps whatever was shown.
  if (status != FrameReadStatus::Invalid) feedFresh_ = status == FrameReadStatus::Fresh;
  // Only a live picture that is wanted over a fresh feed shows. An invalid read leaves feedFresh_
  // alone, so it does not hide the live-over by itself.
  liveOverShown_ = live && liveOverWanted_ && feedFresh_;
  // Comes after both SetPicture calls, so the feed is not told while its pictures are still being
  // handed over.
  feed_.Presented();
  emit shownChanged();
}

void PreviewPresenter::SetLiveOverWanted(bool wanted) {
  liveOverWanted_ = wanted;
  feed_.SetLiveOverWanted(wanted);
  // A Present still in the queue cannot bring the picture back, as it checks liveOverWanted_
  // again.
  if (!wanted && liveOverShown_) {
    liveOverShown_ = false;
    emit shownChanged();
  }
}

void PreviewPresenter::SetGhost(const BindBytes& frame) {
  // Compared by pointer: the kept frame's memory cannot be reused by a new frame while kept.
  if (frame && frame != lastGhost_) {
    PreviewImage::FromNv12(*frame, ghostBgra_);
    ++ghostConversions_;
    lastGhost_ = frame;
    if (ghostPicture_) ghostPicture_->SetPicture(ghostBgra_);
  }
  // An empty frame only hides the ghost. lastGhost_ stays, so showing the same frame again needs
  // no conversion.
  if (ghostVisible_ == (frame != nullptr)) return;
  ghostVisible_ = frame != nullptr;
  emit shownChanged();
}

QSizeF PreviewPresenter::FitFrame(double width, double height) {
  // The tighter side decides: 1000 x 450 gives min(1000, 800) = 800, so 800 x 450; 1600 x 1200
  // gives 1600 x 900. Negative sizes end as 0.
  const double fitted = std::max(0.0, std::min(width, height * 16.0 / 9.0));
  return {fitted, std::max(0.0, fitted * 9.0 / 16.0)};
}

void PreviewPresenter::hostSizeChanged(double width, double height) {
  const QSizeF frame = FitFrame(width, height);
  if (frame == frame_) return;
  frame_ = frame;
  emit frameChanged();
}

}  // namespace pelmorant
