#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "engine/live/ILiveSource.h"

namespace pelmorant {

// How a Live Source's own thread hands frames and its failure to the engine. Once the owner has
// cut it off (when it stops waiting for the thread) no handler call is running or will begin,
// so a thread that outlives its source's disposal can never reach the engine.
class LiveDelivery {
 public:
  LiveDelivery(LiveFrameHandler onFrame, LiveFailureHandler onFailure)
      : onFrame_(std::move(onFrame)), onFailure_(std::move(onFailure)) {}

  // Hands over one packed 1920x1080 NV12 frame (pitch 1920) unless cut off.
  void Frame(std::span<const std::uint8_t> frame);
  // Unless cut off, has `draw(frame, kept)` draw the next frame and hands it over: into a buffer
  // the handler lends when it lends one, else into `own` (a packed frame only this thread
  // writes), which then goes through the handler. `kept`: the buffer holds the frame last drawn
  // into it here, untouched since.
  template <typename Draw>
  void DrawFrame(std::span<std::uint8_t> own, Draw&& draw) {
    std::lock_guard guard(lock_);
    if (cutOff_) return;
    if (ILiveFrameLender* lender = onFrame_.Lender()) {
      const LentFrame lent = lender->Lend();
      if (!lent.Frame.empty()) {
        draw(lent.Frame, lent.Kept);
        lender->Commit();
        return;
      }
    }
    draw(own, true);
    Deliver(own);
  }
  // Reports the thread's failure unless cut off.
  void Failure(const std::string& text);
  // Waits for a handler call in progress, then lets none through any more.
  void CutOff();

 private:
  void Deliver(std::span<const std::uint8_t> frame);

  std::mutex lock_;
  bool cutOff_ = false;
  const LiveFrameHandler onFrame_;
  const LiveFailureHandler onFailure_;
};

}  // namespace pelmorant
