#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "model/frames/Nv12View.h"

namespace pelmorant::testing {

// Frames told apart by a seed: byte i of frame s is (s + i) mod 256, so a copy that mixes two
// frames shows a jump somewhere. All 256 frames are windows of one buffer: no copy per frame.
class PatternFrames {
 public:
  PatternFrames() : bytes_(kNv12FrameBytes + 256) {
    for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<std::uint8_t>(i);
  }

  std::span<const std::uint8_t> Frame(std::uint64_t seed) const {
    return std::span<const std::uint8_t>(bytes_).subspan(seed % 256, kNv12FrameBytes);
  }

  // The seed of the one pattern frame `frame` holds (rows of 1920 bytes at `pitch`), or none
  // when its bytes come from more than one frame.
  static std::optional<std::uint8_t> SeedOf(std::span<const std::uint8_t> frame, int pitch = kNv12Pitch) {
    const std::uint8_t seed = frame[0];
    for (int row = 0; row < kNv12Rows; ++row) {
      const std::uint8_t* bytes = frame.data() + std::size_t(pitch) * row;
      const std::uint8_t first = static_cast<std::uint8_t>(seed + row * kNv12Pitch);
      for (int col = 0; col < kNv12Width; ++col) {
        if (bytes[col] != static_cast<std::uint8_t>(first + col)) return std::nullopt;
      }
    }
    return seed;
  }
  static std::optional<std::uint8_t> SeedOf(const Nv12View& frame) { return SeedOf(frame.Bytes()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pelmorant::testing
