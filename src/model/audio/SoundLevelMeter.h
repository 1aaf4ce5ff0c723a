#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/time/TimeSpan.h"

namespace pelmorant {

// The RMS level of 16-bit stereo at 48 kHz, one level per window of time, for finding silences
// in a whole file.
class SoundLevelMeter {
 public:
  // `window` must not be negative; a window shorter than one frame counts as one frame.
  explicit SoundLevelMeter(TimeSpan window);

  // Adds interleaved samples; each full window becomes one level.
  void Add(std::span<const std::int16_t> samples);

  // Ends the current window (a level of full scale 1.0); nothing when it is empty.
  void Close();

  // The levels, after ending a partly filled window: first one zero level per whole window before
  // `firstSampleTime` (the file's sound may start late), then the measured ones.
  std::vector<float> Levels(TimeSpan firstSampleTime);

  // `window` when it is not negative, else an ArgumentOutOfRangeError naming "window".
  static TimeSpan NotNegative(TimeSpan window);

 private:
  TimeSpan window_;
  std::int64_t samplesPerWindow_;
  double sumOfSquares_ = 0;
  std::int64_t counted_ = 0;
  std::vector<float> levels_;
};

}  // namespace pelmorant
