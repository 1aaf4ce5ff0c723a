/*
 * Resamples a packet stream to 48 kHz by placing outputs on a line that runs through all packets
 * since the start or the last Reset. Whole-number counts of frames made and taken in fix each
 * position, so rounding does not add up. The last input frame is kept for the outputs that fall
 * between two packets.
 */
#include "model/audio/LinearResampler.h"

#include <string>

#include "model/audio/AudioClock.h"
#include "model/core/ArgumentError.h"

namespace pelmorant {

LinearResampler::LinearResampler(std::int32_t inputRate) : rate_(inputRate) {
  if (inputRate <= 0) throw ArgumentOutOfRangeError("inputRate", "The input rate must be greater than zero.");
}

std::int64_t LinearResampler::MaxOutputFrames(std::int64_t inputFrames) const {
  if (inputFrames <= 0) return 0;
  // The extra frames cover the rounding down: 441 frames at 44,100 Hz give 480 + 2.
  return inputFrames * AudioClock::kFrameRate / rate_ + 2;
}

std::int64_t LinearResampler::Process(std::span<const float> input, std::span<float> output) {
  const auto inputFrames = static_cast<std::int64_t>(input.size() / 2);
  const auto outputFrames = static_cast<std::int64_t>(output.size() / 2);
  std::int64_t written = 0;
  for (;;) {
    const std::int64_t position = produced_ * rate_;
    const std::int64_t c = position / AudioClock::kFrameRate - consumed_;
    // At -1 the left neighbour is the kept frame of the last packet. At 24,000 Hz a two-frame
    // packet yields outputs 0 and 1; output 2 needs a third frame and waits.
    if (c + 1 >= inputFrames || c < -1) break;
    if (written == outputFrames) {
      throw ArgumentError("The output holds " + std::to_string(outputFrames) + " frames; more are due.", "output");
    }
    const float fraction =
        static_cast<float>(position % AudioClock::kFrameRate) / static_cast<float>(AudioClock::kFrameRate);
    const float left = c < 0 ? lastLeft_ : input[static_cast<std::size_t>(2 * c)];
    const float right = c < 0 ? lastRight_ : input[static_cast<std::size_t>(2 * c + 1)];
    const float nextLeft = input[static_cast<std::size_t>(2 * c + 2)];
    const float nextRight = input[static_cast<std::size_t>(2 * c + 3)];
    output[static_cast<std::size_t>(2 * written)] = left + (nextLeft - left) * fraction;
    output[static_cast<std::size_t>(2 * written + 1)] = right + (nextRight - right) * fraction;
    ++produced_;
    ++written;
  }
  if (inputFrames > 0) {
    lastLeft_ = input[static_cast<std::size_t>(2 * inputFrames - 2)];
    lastRight_ = input[static_cast<std::size_t>(2 * inputFrames - 1)];
    consumed_ += inputFrames;
  }
  return written;
}

}  // namespace pelmorant
