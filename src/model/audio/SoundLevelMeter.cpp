/*
 * Sums squared samples until a window is full, then stores the root of their mean as one level.
 * Close also ends a partly filled window, dividing by the samples it really holds, so a short last
 * window is not made quieter.
 */
#include "model/audio/SoundLevelMeter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "model/audio/AudioClock.h"
#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"

namespace pelmorant {

SoundLevelMeter::SoundLevelMeter(TimeSpan window) : window_(NotNegative(window)) {
  const double frames = std::chrono::duration<double>(window_).count() * AudioClock::kFrameRate;
  // Left and right count as separate samples, hence the doubling: a window of 500 ms is 24,000
  // frames or 48,000 samples.
  samplesPerWindow_ = 2 * std::int64_t{std::max(1, SaturatingCast<std::int32_t>(frames))};
}

TimeSpan SoundLevelMeter::NotNegative(TimeSpan window) {
  if (window < TimeSpan::zero()) throw ArgumentOutOfRangeError("window", "The window cannot be negative.");
  return window;
}

void SoundLevelMeter::Add(std::span<const std::int16_t> samples) {
  for (const std::int16_t sample : samples) {
    sumOfSquares_ += static_cast<double>(sample) * sample;
    if (++counted_ == samplesPerWindow_) Close();
  }
}

void SoundLevelMeter::Close() {
  if (counted_ == 0) return;
  levels_.push_back(static_cast<float>(std::sqrt(sumOfSquares_ / static_cast<double>(counted_)) / 32'768.0));
  sumOfSquares_ = 0;
  counted_ = 0;
}

std::vector<float> SoundLevelMeter::Levels(TimeSpan firstSampleTime) {
  Close();
  // At least one tick, so that a zero window does not divide by zero below.
  const std::int64_t window = std::max<std::int64_t>(window_.count(), 1);
  const std::int64_t leading = std::max<std::int64_t>(0, firstSampleTime.count() / window);
  std::vector<float> levels(static_cast<std::size_t>(leading), 0.0f);
  levels.insert(levels.end(), levels_.begin(), levels_.end());
  return levels;
}

}  // namespace pelmorant
