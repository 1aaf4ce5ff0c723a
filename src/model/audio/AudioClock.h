#pragma once

#include <cstdint>

namespace pelmorant {

// Conversions between 48 kHz audio frames, performance-counter ticks and 100-ns ticks.
struct AudioClock {
  static constexpr std::int32_t kFrameRate = 48'000;

  // value x multiplier / divisor with a 128-bit product, rounded halves away from zero (and
  // saturated into 64 bits). A divisor of 0 or less is an ArgumentOutOfRangeError naming "divide".
  static std::int64_t Scale(std::int64_t value, std::int64_t multiplier, std::int64_t divisor);

  static std::int64_t FramesToTicks(std::int64_t frames, std::int64_t ticksPerSecond) {
    return Scale(frames, ticksPerSecond, kFrameRate);
  }
  static std::int64_t TicksToFrames(std::int64_t ticks, std::int64_t ticksPerSecond) {
    return Scale(ticks, kFrameRate, ticksPerSecond);
  }
  // The whole frames that fit in `ticks` 100-ns ticks: rounded down, none for a negative span.
  static std::int64_t FramesWithin(std::int64_t ticks);
  // A performance-counter stamp as 100-ns recording time: offset + (stamp - start) in 100-ns ticks.
  static std::int64_t RecordingTime(std::int64_t stamp, std::int64_t start, std::int64_t offset,
                                    std::int64_t frequency);
};

}  // namespace pelmorant
