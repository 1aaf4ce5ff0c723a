#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "model/audio/AudioSourceStats.h"

namespace pelmorant {

// Receives each mixed block: 960 interleaved 16-bit samples (480 stereo frames, 10 ms at 48 kHz),
// valid only during the call, and the performance-counter time of the block's first frame.
using AudioBlockHandler = std::function<void(std::span<const std::int16_t> block, std::int64_t stamp)>;

// Aligns several sound sources by their timestamps and mixes them into 10 ms blocks of 16-bit
// stereo at 48 kHz. Frame indexes count 48 kHz frames from the start stamp; each source writes
// into a ring of its own, and a block sums and clears the rings' cells. Everything is allocated
// at construction: putting and mixing allocate nothing. Not thread-safe: one thread uses it.
class AudioMixer {
 public:
  static constexpr std::int64_t kBlockFrames = 480;
  static constexpr std::size_t kBlockSamples = 2 * kBlockFrames;

  // `sources` and `frequency` (counter ticks a second) above 0; `capacityFrames` (each ring's
  // length) a positive whole number of blocks.
  AudioMixer(std::int32_t sources, std::int64_t start, std::int64_t frequency, std::int64_t capacityFrames);

  // Put with frames = samples / 2; the sample count must be even.
  void Write(std::int32_t source, std::span<const float> stereo, std::optional<std::int64_t> stamp,
             bool discontinuity, bool placedByReadTime);

  // Writes a packet of `frames` frames of interleaved stereo (empty: silence) for `source`. With
  // a `stamp` (the counter time of its first frame) a started source whose stamp is within the
  // tolerance continues where its last packet ended, pulled back towards the stamp by one frame
  // a packet; further off, or after a `discontinuity`, the packet goes where its stamp says.
  // `placedByReadTime` widens the tolerance for stamps taken when the packet was read.
  void Put(std::int32_t source, std::span<const float> stereo, std::int64_t frames, std::optional<std::int64_t> stamp,
           bool discontinuity, bool placedByReadTime);

  // Emits every whole block due by `now` (counter ticks) to `onBlock`, in order. More than 5 s
  // behind, it skips the gap (and clears the rings) instead of emitting it.
  template <typename OnBlock>
  void Advance(std::int64_t now, OnBlock&& onBlock) {
    const std::int64_t target = CatchUp(now);
    while (readPosition_ + kBlockFrames <= target) {
      const std::int64_t stamp = MixBlock();
      onBlock(std::span<const std::int16_t>(block_), stamp);
      readPosition_ += kBlockFrames;
      framesEmitted_ += kBlockFrames;
    }
  }

  std::int64_t FramesEmitted() const { return framesEmitted_; }
  std::int64_t SkippedFrames() const { return skippedFrames_; }
  const AudioSourceStats& Stats(std::int32_t source) const;

  // The limiter: unchanged up to 0.8 in magnitude, then bent smoothly towards 1; NaN gives 0.
  static float SoftClip(float x);

 private:
  struct Source {
    std::vector<float> Ring;
    std::int64_t NextFrame = 0;
    bool Started = false;
    AudioSourceStats Stats;
  };

  // The index of `source`; an ArgumentOutOfRangeError naming "source" when there is none.
  std::size_t IndexOf(std::int32_t source) const;
  Source& SourceAt(std::int32_t source);
  // The frame to emit up to for `now`, after skipping a gap of more than 5 s.
  std::int64_t CatchUp(std::int64_t now);
  // Mixes the block at the read position into block_ and gives its stamp.
  std::int64_t MixBlock();

  std::int64_t start_;
  std::int64_t frequency_;
  std::int64_t capacity_;
  std::vector<Source> sources_;
  std::array<float, kBlockSamples> sum_{};
  std::array<std::int16_t, kBlockSamples> block_{};
  std::int64_t readPosition_ = 0;
  std::int64_t framesEmitted_ = 0;
  std::int64_t skippedFrames_ = 0;
};

}  // namespace pelmorant
