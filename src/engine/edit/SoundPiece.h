#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace pelmorant {

class AudioReader;

// One file's sound read in order as 48,000 Hz stereo samples numbered from the container's start;
// before the first decoded sample and after the last it is silent.
class SoundPiece {
 public:
  explicit SoundPiece(std::filesystem::path path);
  ~SoundPiece();
  SoundPiece(const SoundPiece&) = delete;
  SoundPiece& operator=(const SoundPiece&) = delete;

  // Adds the file's samples from sample `first` on, times `volume`, to `mix` (frames x 2 floats).
  // Going back before what was read opens the file again.
  void AddTo(std::int64_t first, float volume, std::span<float> mix);

 private:
  void Open();
  // Makes `buffer_` hold sample `position` if the file has it; false after the end.
  bool Reach(std::int64_t position);

  std::filesystem::path path_;
  std::unique_ptr<AudioReader> reader_;
  std::span<const std::int16_t> buffer_;
  // The number of buffer_'s first sample.
  std::int64_t bufferStart_ = 0;
  // True until the reader moves past its first buffer: nothing was read before it.
  bool atFirstBuffer_ = false;
  bool ended_ = false;
};

}  // namespace pelmorant
