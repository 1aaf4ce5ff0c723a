#include "engine/live/FrameSchedule.h"

#include "model/time/Clocks.h"

namespace pelmorant {

FrameSchedule::FrameSchedule() : start_(MonotonicTicks()) {}

std::int64_t FrameSchedule::Elapsed() const { return MonotonicTicks() - start_; }

void FrameSchedule::RestartNow() { deadline_ = Elapsed(); }

void FrameSchedule::WaitForNext(const std::stop_token& stop) {
  deadline_ += kPeriod;
  for (std::int64_t left = deadline_ - Elapsed(); left > 0 && !stop.stop_requested(); left = deadline_ - Elapsed()) {
    timer_.Wait(left);
  }
}

}  // namespace pelmorant
