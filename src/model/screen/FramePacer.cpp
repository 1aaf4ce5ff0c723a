#include "model/screen/FramePacer.h"

#include <stdexcept>

#include "model/core/ArgumentError.h"

namespace pelmorant {

FramePacer::FramePacer(std::int64_t period) : period_(period) {
  if (period <= 0) throw ArgumentOutOfRangeError("period", "The frame period must be greater than zero.");
}

FramePacer::FramePacer(std::int64_t period, std::int64_t origin) : FramePacer(period) {
  origin_ = origin;
  clock_.emplace(origin, period);
}

std::optional<std::int64_t> FramePacer::NextDeadline() const {
  if (!clock_) return std::nullopt;
  return clock_->NextDeadline();
}

void FramePacer::FrameArrived() {
  if (!origin_) throw std::logic_error("Without an origin the first frame's arrival time starts the clock; pass it.");
  ++arrived_;
}

std::optional<PacedFrame> FramePacer::Tick(std::int64_t now) {
  if (!clock_) return std::nullopt;
  const std::int64_t expected = clock_->NextDeadline();
  const std::int64_t deadline = clock_->Advance(now);
  const std::int64_t time = deadline - *origin_;
  if (arrived_ == 0) return std::nullopt;
  // Periods jumped before the first frame are the wait for it, not lost frames.
  if (ticks_ > 0) skipped_ += (deadline - expected) / period_;
  const bool isNew = arrived_ != lastArrived_;
  if (isNew) {
    superseded_ += arrived_ - lastArrived_ - 1;
  } else {
    ++repeats_;
  }
  lastArrived_ = arrived_;
  ++ticks_;
  end_ = time + period_;
  return PacedFrame{arrived_, time, period_, isNew};
}

}  // namespace pelmorant
