/*
 * Composites a premultiplied pointer picture onto a frame in place, first clipping it to the frame
 * and then mixing each remaining pixel.
 */
#include "platform/screen/CursorBlend.h"

#include <algorithm>
#include <cstddef>

namespace pelmorant {

void BlendCursor(std::span<std::uint8_t> bgra, std::int32_t width, std::int32_t height, const CursorPicture& cursor,
                 std::int32_t left, std::int32_t top) {
  // The bounds are in cursor pixels: left = -5 skips the first 5 columns, and left = 90 in a
  // 100-wide frame stops after 10.
  const std::int32_t firstX = std::max(0, -left);
  const std::int32_t endX = std::min(cursor.Width, width - left);
  const std::int32_t firstY = std::max(0, -top);
  const std::int32_t endY = std::min(cursor.Height, height - top);
  for (std::int32_t cy = firstY; cy < endY; ++cy) {
    const std::uint32_t* source = cursor.Argb.data() + std::size_t(cy) * cursor.Width;
    std::uint8_t* row = bgra.data() + std::size_t(top + cy) * width * 4;
    for (std::int32_t cx = firstX; cx < endX; ++cx) {
      const std::uint32_t pixel = source[cx];
      const std::uint32_t keep = 255 - (pixel >> 24);
      std::uint8_t* target = row + std::size_t(left + cx) * 4;
      for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t over = (pixel >> (8 * channel)) & 0xFF;
        // With alpha 128, a channel of 64 over 200 gives 64 + (200 * 127 + 127) / 255 = 164.
        target[channel] =
            static_cast<std::uint8_t>(std::min<std::uint32_t>(255, over + (target[channel] * keep + 127) / 255));
      }
    }
  }
}

}  // namespace pelmorant
