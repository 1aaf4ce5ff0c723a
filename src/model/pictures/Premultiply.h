#pragma once

#include <cstdint>
#include <span>

namespace pelmorant {

// Turns straight BGRA pixels (4 bytes each) into premultiplied ones in place: each colour
// becomes colour x alpha / 255, rounded to the nearest byte.
void Premultiply(std::span<std::uint8_t> bgra);

}  // namespace pelmorant
