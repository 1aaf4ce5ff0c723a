/*
 * Turns premultiplied pixels back into straight ones, row by row, and leaves out the padding of a
 * stride wider than the picture.
 */
#include "engine/photo/StraightPixels.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "model/core/ArgumentError.h"

namespace pelmorant {

PhotoPixels StraightPixels(std::span<const std::uint8_t> premultiplied, int width, int height, int stride) {
  // The last row must be complete too, padding included.
  if (width < 0 || height < 0 || stride < width * 4 ||
      premultiplied.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) {
    throw ArgumentError("The premultiplied rows do not hold the picture.", "premultiplied");
  }
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  PhotoPixels::Bytes bytes(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = premultiplied.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
    for (std::size_t x = 0; x < rowBytes; x += 4) {
      const unsigned alpha = in[x + 3];
      for (std::size_t c = 0; c < 3; ++c) {
        // A colour of 64 at alpha 128 gives 16,320 / 128 = 127; 200 at alpha 100 would give 510
        // and is held at 255. Alpha 0 is copied as it is, which avoids a division by zero.
        out[x + c] = alpha == 0 || alpha == 255 ? in[x + c]
                                                : static_cast<std::uint8_t>(std::min(255u, in[x + c] * 255u / alpha));
      }
      out[x + 3] = in[x + 3];
    }
  }
  return PhotoPixels(std::move(bytes), width, height);
}

}  // namespace pelmorant
