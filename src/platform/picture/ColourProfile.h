#pragma once

#include <cstdint>
#include <span>

namespace pelmorant::ColourProfile {

// Converts straight BGRA pixels from the RGB colour profile `icc` (an ICC profile as a picture
// file embeds it) to sRGB in place, alpha kept. A profile that cannot be read or is not an RGB
// profile leaves the pixels as they are: they are then taken as sRGB, as untagged pictures are.
void ToSrgb(std::span<const std::uint8_t> icc, std::span<std::uint8_t> bgra);

}  // namespace pelmorant::ColourProfile
