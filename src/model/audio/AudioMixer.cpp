#include "model/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/audio/AudioClock.h"
#include "model/core/ArgumentError.h"
#include "model/core/Int128.h"
#include "model/core/Rounding.h"
#include "model/time/Ticks.h"

namespace pelmorant {

namespace {

// How far a started source's stamp may stray before its packet is placed by the stamp, and the
// drift from which it is pulled back by a frame: device stamps are good to a few milliseconds,
// read times only to a scheduling quantum or so.
constexpr std::int64_t kTolerance = 240;
constexpr std::int64_t kCorrection = 48;
constexpr std::int64_t kReadTimeTolerance = 12'000;
constexpr std::int64_t kReadTimeCorrection = 2'400;
constexpr float kKnee = 0.8f;
constexpr std::int64_t kFarFuture = std::int64_t{1} << 62;

}  // namespace

AudioMixer::AudioMixer(std::int32_t sources, std::int64_t start, std::int64_t frequency, std::int64_t capacityFrames)
    : start_(start), frequency_(frequency), capacity_(capacityFrames) {
  if (sources <= 0) throw ArgumentOutOfRangeError("sources", "There must be at least one source.");
  if (frequency <= 0) throw ArgumentOutOfRangeError("frequency", "The counter frequency must be greater than zero.");
  if (capacityFrames < kBlockFrames || capacityFrames % kBlockFrames != 0) {
    throw ArgumentError("The capacity must be a whole number of " + std::to_string(kBlockFrames) +
                            "-frame blocks, not " + std::to_string(capacityFrames) + ".",
                        "capacityFrames");
  }
  sources_.resize(static_cast<std::size_t>(sources));
  for (Source& source : sources_) source.Ring.assign(static_cast<std::size_t>(2 * capacity_), 0.0f);
}

void AudioMixer::Write(std::int32_t source, std::span<const float> stereo, std::optional<std::int64_t> stamp,
                       bool discontinuity, bool placedByReadTime) {
  if (stereo.size() % 2 != 0) {
    throw ArgumentError("Interleaved stereo has an even number of samples, not " + std::to_string(stereo.size()) + ".",
                        "stereo");
  }
  Put(source, stereo, static_cast<std::int64_t>(stereo.size() / 2), stamp, discontinuity, placedByReadTime);
}

void AudioMixer::Put(std::int32_t source, std::span<const float> stereo, std::int64_t frames,
                     std::optional<std::int64_t> stamp, bool discontinuity, bool placedByReadTime) {
  Source& into = SourceAt(source);
  if (frames < 0) throw ArgumentOutOfRangeError("frames", "The frame count cannot be negative.");
  if (frames == 0) return;
  // A packet shorter than its frame count would be read past its end.
  if (!stereo.empty() && stereo.size() / 2 < static_cast<std::size_t>(frames)) {
    throw ArgumentError(std::to_string(frames) + " frames need " + std::to_string(2 * frames) + " samples; got " +
                            std::to_string(stereo.size()) + ".",
                        "stereo");
  }
  const std::int64_t tolerance = placedByReadTime ? kReadTimeTolerance : kTolerance;
  const std::int64_t correction = placedByReadTime ? kReadTimeCorrection : kCorrection;

  std::int64_t position = into.Started ? into.NextFrame : readPosition_;
  std::int64_t adjustment = 0;
  if (stamp) {
    const std::int64_t named = AudioClock::TicksToFrames(*stamp - start_, frequency_);
    if (!into.Started || discontinuity) {
      position = named;
    } else {
      const std::int64_t drift = named - into.NextFrame;
      if (std::abs(drift) > tolerance) {
        position = named;
        ++into.Stats.Resyncs;
      } else if (std::abs(drift) > correction && frames > 1) {
        adjustment = drift > 0 ? 1 : -1;
      }
    }
  }
  into.Started = true;
  const std::int64_t total = frames + adjustment;
  into.NextFrame = position + total;

  // Frames before the read position have gone out already; frames a ring or more ahead of it
  // have no cell yet.
  const std::int64_t firstInside = std::clamp<std::int64_t>(readPosition_ - position, 0, total);
  const std::int64_t endInside = std::clamp<std::int64_t>(readPosition_ + capacity_ - position, firstInside, total);
  std::int64_t cell = (position + firstInside) % capacity_;
  for (std::int64_t i = firstInside; i < endInside; ++i) {
    const std::int64_t from = std::min(i, frames - 1);
    float* to = &into.Ring[static_cast<std::size_t>(2 * cell)];
    to[0] = stereo.empty() ? 0.0f : stereo[static_cast<std::size_t>(2 * from)];
    to[1] = stereo.empty() ? 0.0f : stereo[static_cast<std::size_t>(2 * from + 1)];
    if (++cell == capacity_) cell = 0;
  }
  into.Stats.Received += frames;
  into.Stats.Late += firstInside;
  into.Stats.Dropped += total - endInside;
}

const AudioSourceStats& AudioMixer::Stats(std::int32_t source) const {
  return sources_[IndexOf(source)].Stats;
}

AudioMixer::Source& AudioMixer::SourceAt(std::int32_t source) { return sources_[IndexOf(source)]; }

std::size_t AudioMixer::IndexOf(std::int32_t source) const {
  if (source < 0 || static_cast<std::size_t>(source) >= sources_.size()) {
    throw ArgumentOutOfRangeError("source", "There is no source with this index.", std::to_string(source));
  }
  return static_cast<std::size_t>(source);
}

std::int64_t AudioMixer::CatchUp(std::int64_t now) {
  const Int128 frames = static_cast<Int128>(now - start_) * AudioClock::kFrameRate / frequency_;
  // Capped far beyond any real time, so that the block arithmetic after it cannot overflow.
  const std::int64_t whole = frames <= 0 ? 0 : static_cast<std::int64_t>(std::min<Int128>(frames, kFarFuture));
  const std::int64_t target = whole - whole % kBlockFrames;
  const std::int64_t gap = target - readPosition_;
  if (gap > AudioClock::TicksToFrames(5 * kTicksPerSecond, kTicksPerSecond)) {
    skippedFrames_ += gap;
    for (Source& source : sources_) std::fill(source.Ring.begin(), source.Ring.end(), 0.0f);
    readPosition_ = target;
  }
  return target;
}

std::int64_t AudioMixer::MixBlock() {
  const auto offset = static_cast<std::size_t>(2 * (readPosition_ % capacity_));
  // Summed source by source, in source order: the same float sums as sample by sample.
  sum_.fill(0.0f);
  for (Source& source : sources_) {
    float* cells = source.Ring.data() + offset;
    for (std::size_t j = 0; j < kBlockSamples; ++j) sum_[j] += cells[j];
    std::fill(cells, cells + kBlockSamples, 0.0f);
  }
  for (std::size_t j = 0; j < kBlockSamples; ++j) {
    const float scaled = SoftClip(sum_[j]) * 32767.0f;
    block_[j] = SaturatingCast<std::int16_t>(RoundHalfEven(scaled));
  }
  return start_ + AudioClock::Scale(readPosition_, frequency_, AudioClock::kFrameRate);
}

float AudioMixer::SoftClip(float x) {
  if (std::isnan(x)) return 0.0f;
  const float magnitude = std::fabs(x);
  if (magnitude <= kKnee) return x;
  const float headroom = 1.0f - kKnee;
  const float bent = std::min(1.0f, kKnee + headroom * std::tanh((magnitude - kKnee) / headroom));
  return std::copysign(bent, x);
}

}  // namespace pelmorant
