/*
 * Keeps the largest sample magnitude of the running window; Add gives Take pieces that end at the
 * window's edge, and TakeWindow hands out the peak and starts again.
 */
#include "model/audio/LevelMeter.h"

#include <algorithm>
#include <cmath>

#include "model/core/ArgumentError.h"

namespace pelmorant {

LevelMeter::LevelMeter(std::int32_t windowFrames) : window_(windowFrames) {
  if (windowFrames < 1) throw ArgumentOutOfRangeError("windowFrames", "A window holds at least one frame.");
}

float LevelMeter::Peak(std::span<const float> samples) {
  float peak = 0.0f;
  // A NaN sample is passed over, since std::max keeps its first argument when the comparison
  // fails.
  for (const float sample : samples) peak = std::max(peak, std::fabs(sample));
  return std::min(peak, 1.0f);
}

void LevelMeter::Take(std::span<const float> samples) {
  peak_ = std::max(peak_, Peak(samples));
  counted_ += static_cast<std::int32_t>(samples.size() / 2);
}

float LevelMeter::TakeWindow() {
  const float peak = peak_;
  peak_ = 0.0f;
  counted_ = 0;
  return peak;
}

}  // namespace pelmorant
