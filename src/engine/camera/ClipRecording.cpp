#include "engine/camera/ClipRecording.h"

namespace pelmorant {

void ClipRecording::Begin(std::shared_ptr<ClipRecorder> recorder) {
  recorder_ = std::move(recorder);
  discardText_.reset();
}

bool ClipRecording::Offer(const std::optional<Nv12View>& live, bool liveFresh, const Log& log) {
  if (!recorder_) return false;
  if (liveFresh && live) {
    recorder_->TryWrite(*live);  // a frame that finds no room is counted as dropped
    return false;
  }
  // A Clip with a gap cannot serve as a Stand-In: the recording is given up at once.
  std::shared_ptr<ClipRecorder> recorder = std::move(recorder_);
  discardText_ = kDiscarded;
  recorder->Abandon(kDiscarded);
  cleanup_ = std::async(std::launch::async, [previous = cleanup_, recorder, log] {
               if (previous.valid()) previous.wait();
               const Result<RecordingSummary> stopped = recorder->Stop();
               log(stopped.Ok() ? "A failed recording unexpectedly finalized at " + stopped.Value().Path + "."
                                : "Discarded recording: " + *stopped.Error());
             }).share();
  return true;
}

Result<std::shared_ptr<ClipRecorder>> ClipRecording::Take() {
  if (recorder_) return Result<std::shared_ptr<ClipRecorder>>::Success(std::move(recorder_));
  if (!discardText_) return Result<std::shared_ptr<ClipRecorder>>::Fail("Not recording.");
  std::string text = std::move(*discardText_);
  discardText_.reset();
  return Result<std::shared_ptr<ClipRecorder>>::Fail(text);
}

}  // namespace pelmorant
