#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmorant::testing {

// The pixel at (x, y) of BGRA rows `width` pixels long, as 0xRRGGBB.
inline std::uint32_t BgraColourAt(std::span<const std::uint8_t> bgra, int width, int x, int y) {
  const std::uint8_t* pixel = bgra.data() + (std::size_t(y) * width + x) * 4;
  return std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
}

// True when every pixel is `colour` (0xRRGGBB) with alpha 255.
inline bool BgraAllOf(std::span<const std::uint8_t> bgra, std::uint32_t colour) {
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    if (bgra[i + 3] != 255 || BgraColourAt(bgra.subspan(i, 4), 1, 0, 0) != colour) return false;
  }
  return true;
}

}  // namespace pelmorant::testing
