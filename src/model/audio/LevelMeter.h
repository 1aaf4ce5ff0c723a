#pragma once

#include <cstdint>
#include <span>

namespace pelmorant {

// The peak level of interleaved stereo, one value per window of frames (the level meter's
// beat). Allocates nothing.
class LevelMeter {
 public:
  // `windowFrames` must be at least 1.
  explicit LevelMeter(std::int32_t windowFrames);

  // Adds whole frames (a trailing odd sample is ignored) and calls `onLevel(peak)` for each
  // window they complete.
  template <typename OnLevel>
  void Add(std::span<const float> stereo, OnLevel&& onLevel) {
    std::size_t frames = stereo.size() / 2;
    while (frames > 0) {
      const std::size_t n = std::min<std::size_t>(frames, static_cast<std::size_t>(window_ - counted_));
      Take(stereo.first(2 * n));
      stereo = stereo.subspan(2 * n);
      frames -= n;
      if (counted_ == window_) onLevel(TakeWindow());
    }
  }

  // The largest magnitude among the samples, at most 1.
  static float Peak(std::span<const float> samples);

 private:
  void Take(std::span<const float> samples);
  float TakeWindow();

  std::int32_t window_;
  std::int32_t counted_ = 0;
  float peak_ = 0.0f;
};

}  // namespace pelmorant
