#pragma once

#include <cstdint>
#include <span>

namespace pelmorant {

// Converts interleaved stereo from a device's rate to 48 kHz by linear interpolation, packet by
// packet: output frame n lies at n x rate / 48,000 input frames, between that input frame and
// the next, so the output trails the input by one frame. Allocates nothing.
class LinearResampler {
 public:
  // `inputRate` (Hz) must be above 0.
  explicit LinearResampler(std::int32_t inputRate);

  // The most frames one call can write for `inputFrames` input frames.
  std::int64_t MaxOutputFrames(std::int64_t inputFrames) const;

  // Writes every output frame whose neighbours are here into `output` and gives their number;
  // an ArgumentError naming "output" when it has no room for one that is due.
  std::int64_t Process(std::span<const float> input, std::span<float> output);

  // Starts the stream afresh (after a discontinuity); the last frame seen stays the left
  // neighbour of the first output.
  void Reset() {
    produced_ = 0;
    consumed_ = 0;
  }

  std::int64_t Produced() const { return produced_; }
  std::int64_t Consumed() const { return consumed_; }

 private:
  std::int64_t rate_;
  std::int64_t produced_ = 0;
  std::int64_t consumed_ = 0;
  float lastLeft_ = 0.0f;
  float lastRight_ = 0.0f;
};

}  // namespace pelmorant
