#pragma once

#include <cstdint>
#include <span>

#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// Premultiplied BGRA rows (`stride` bytes apart) as straight BGRA without row gaps: each colour
// of a pixel whose alpha a is neither 0 nor 255 becomes min(255, c x 255 / a), truncated.
PhotoPixels StraightPixels(std::span<const std::uint8_t> premultiplied, int width, int height, int stride);

}  // namespace pelmorant
