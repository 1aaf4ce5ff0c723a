#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "model/photo/PhotoPixels.h"

namespace pelmorant::testing {

// A transparent picture of the size, over an array of its own.
inline PhotoPixels Blank(std::int32_t width, std::int32_t height) {
  return PhotoPixels(PhotoPixels::Bytes(static_cast<std::size_t>(width) * height * 4), width, height);
}

using Bgra = std::array<std::uint8_t, 4>;

// A picture whose pixel (x, y) is colour(x, y), as B, G, R, A.
inline PhotoPixels Painted(std::int32_t width, std::int32_t height,
                           const std::function<Bgra(std::int32_t x, std::int32_t y)>& colour) {
  PhotoPixels::Bytes bytes(static_cast<std::size_t>(width) * height * 4);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const Bgra pixel = colour(x, y);
      for (int c = 0; c < 4; ++c) bytes[(static_cast<std::size_t>(y) * width + x) * 4 + c] = pixel[c];
    }
  }
  return PhotoPixels(std::move(bytes), width, height);
}

// A picture of one colour.
inline PhotoPixels Filled(std::int32_t width, std::int32_t height, Bgra colour) {
  return Painted(width, height, [&](std::int32_t, std::int32_t) { return colour; });
}

// The pixel (x, y) as B, G, R, A.
inline Bgra PixelOf(const PhotoPixels& picture, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = picture.Bgra()->data() + (static_cast<std::size_t>(y) * picture.Width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace pelmorant::testing
