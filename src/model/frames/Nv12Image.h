#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/frames/Nv12View.h"

namespace pelmorant {

// An NV12 picture that owns its bytes: both planes packed at stride = width in one buffer,
// made once (1920x1080 by default) and written again for every frame.
class Nv12Image {
 public:
  Nv12Image();
  Nv12Image(std::int32_t width, std::int32_t height);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  // The whole packed frame (luma then chroma) to write into.
  std::span<std::uint8_t> Bytes() { return bytes_; }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  std::span<std::uint8_t> Luma() { return Bytes().first(LumaBytes()); }
  std::span<std::uint8_t> Chroma() { return Bytes().subspan(LumaBytes()); }

  // The picture as a view stamped with `utcTicks`; valid while this image lives and is not written.
  Nv12View View(std::int64_t utcTicks = 0) const;

 private:
  std::size_t LumaBytes() const { return std::size_t(width_) * std::size_t(height_); }

  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pelmorant
