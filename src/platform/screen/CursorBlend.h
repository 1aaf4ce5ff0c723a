#pragma once

#include <cstdint>
#include <span>

namespace pelmorant {

// A picture of the mouse pointer: premultiplied 0xAARRGGBB pixels, rows without gaps.
struct CursorPicture {
  std::span<const std::uint32_t> Argb;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// Lays the cursor over opaque BGRA pixels (rows of `width` pixels without gaps) with its top-left
// corner at (left, top), clipped to the picture; the pixels stay opaque.
void BlendCursor(std::span<std::uint8_t> bgra, std::int32_t width, std::int32_t height, const CursorPicture& cursor,
                 std::int32_t left, std::int32_t top);

}  // namespace pelmorant
