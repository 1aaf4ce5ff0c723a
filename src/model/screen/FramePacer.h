#pragma once

#include <cstdint>
#include <optional>

#include "model/timing/FrameClock.h"

namespace pelmorant {

// What one tick of a FramePacer hands to the encoder.
struct PacedFrame {
  // The number of captures that had arrived: names the picture to encode.
  std::int64_t Frame = 0;
  // The frame's time relative to the origin, and its duration, in 100-ns ticks.
  std::int64_t Time = 0;
  std::int64_t Duration = 0;
  // False when no capture arrived since the previous tick and the previous picture is used again.
  bool IsNew = false;

  friend bool operator==(const PacedFrame&, const PacedFrame&) = default;
};

// Turns irregular screen captures into one frame a period on a fixed grid. Not thread-safe: its
// owner locks around every call. Without an origin it is a placeholder that gives no frames.
class FramePacer {
 public:
  // A placeholder until recording begins; `period` (100-ns ticks) must be above 0.
  explicit FramePacer(std::int64_t period);
  // Pacing from `origin` (100-ns ticks of the performance clock).
  FramePacer(std::int64_t period, std::int64_t origin);

  std::int64_t Period() const { return period_; }
  const std::optional<std::int64_t>& Origin() const { return origin_; }
  // When the next tick is due; none without an origin.
  std::optional<std::int64_t> NextDeadline() const;

  // Counts one captured frame; a logic error without an origin.
  void FrameArrived();

  // Moves the clock on to `now` (skipping whole periods missed) and gives the tick's frame, or
  // none before the first capture or without an origin.
  std::optional<PacedFrame> Tick(std::int64_t now);

  std::int64_t Arrived() const { return arrived_; }
  std::int64_t Ticks() const { return ticks_; }
  std::int64_t Repeats() const { return repeats_; }
  std::int64_t Superseded() const { return superseded_; }
  std::int64_t Skipped() const { return skipped_; }
  // The end of the last tick's frame relative to the origin.
  std::int64_t End() const { return end_; }

 private:
  std::int64_t period_;
  std::optional<std::int64_t> origin_;
  std::optional<FrameClock> clock_;
  std::int64_t arrived_ = 0;
  std::int64_t lastArrived_ = 0;
  std::int64_t end_ = 0;
  std::int64_t ticks_ = 0;
  std::int64_t repeats_ = 0;
  std::int64_t superseded_ = 0;
  std::int64_t skipped_ = 0;
};

}  // namespace pelmorant
