/*
 * Adds a stretch of a sound file to a stereo float mix. AddTo walks through the stretch, and Reach
 * reads buffers forward until one covers the wanted frame. Going back behind the current buffer
 * means opening the file again.
 */
#include "engine/edit/SoundPiece.h"

#include <algorithm>

#include "platform/ffmpeg/AudioReader.h"

namespace pelmorant {
namespace {

constexpr float kSoundPieceScale = 1.0f / 32768.0f;

}  // namespace

SoundPiece::SoundPiece(std::filesystem::path path) : path_(std::move(path)) {}

SoundPiece::~SoundPiece() = default;

void SoundPiece::Open() {
  reader_ = std::make_unique<AudioReader>(path_);
  buffer_ = reader_->Read();
  ended_ = buffer_.empty();
  // The first buffer's time stamp places every later sample.
  const std::int64_t firstTicks = reader_->FirstSampleTime().value_or(0);
  // Adding half the divisor rounds to the nearest sample instead of down.
  bufferStart_ = (firstTicks * AudioReader::kRate + 5'000'000) / 10'000'000;
  atFirstBuffer_ = true;
}

bool SoundPiece::Reach(std::int64_t position) {
  // A position before the file's first sample is no reason to reopen, since the first buffer is
  // already loaded.
  if (!reader_ || (position < bufferStart_ && !atFirstBuffer_)) Open();
  while (!ended_ && position >= bufferStart_ + std::int64_t(buffer_.size() / AudioReader::kChannels)) {
    bufferStart_ += std::int64_t(buffer_.size() / AudioReader::kChannels);
    buffer_ = reader_->Read();
    ended_ = buffer_.empty();
    atFirstBuffer_ = false;
  }
  return !ended_;
}

void SoundPiece::AddTo(std::int64_t first, float volume, std::span<float> mix) {
  const std::int64_t frames = std::int64_t(mix.size() / 2);
  std::int64_t done = 0;
  while (done < frames) {
    const std::int64_t position = first + done;
    // Past the file's end the rest of the mix stays untouched.
    if (!Reach(position)) return;
    if (position < bufferStart_) {
      // Silence before the file's first sample.
      done += std::min(frames - done, bufferStart_ - position);
      continue;
    }
    const std::int64_t offset = position - bufferStart_;
    // A buffer of 512 frames starting at 1000 has 412 left at position 1100.
    const std::int64_t available = std::int64_t(buffer_.size() / 2) - offset;
    const std::int64_t count = std::min(frames - done, available);
    for (std::int64_t i = 0; i < 2 * count; ++i) {
      mix[std::size_t(2 * done + i)] += volume * kSoundPieceScale * float(buffer_[std::size_t(2 * offset + i)]);
    }
    done += count;
  }
}

}  // namespace pelmorant
