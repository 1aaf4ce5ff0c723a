#pragma once

#include <cstddef>
#include <cstdint>

#include "model/photo/PhotoPixels.h"

namespace pelmorant::testing {

// A transparent picture of the size, over an array of its own.
inline PhotoPixels Blank(std::int32_t width, std::int32_t height) {
  return PhotoPixels(PhotoPixels::Bytes(static_cast<std::size_t>(width) * height * 4), width, height);
}

}  // namespace pelmorant::testing
