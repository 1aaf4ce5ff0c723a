#pragma once

#include <cstdint>

namespace pelmorant::SmallBlur {

// The longest row of counters Shrink and BoxBlur keep on the stack.
inline constexpr int kMaxRowBytes = 1920;

// Shrinks a plane by `factor` in both directions into a compact destination: each destination
// byte is the rounded mean of its factor x factor block, channels (1, or 2 for U, V pairs)
// kept apart. destinationWidth x factor x channels must be at most kMaxRowBytes, and factor at
// most 16.
void Shrink(const std::uint8_t* plane, int stride, int channels, int factor, std::uint8_t* destination,
            int destinationWidth, int destinationHeight);

// Box-blurs a compact plane in place with a (2 radius + 1)-wide window, edge samples repeated:
// horizontally into `scratch` (as large as the plane), then vertically back. The radius is at
// most 2047, and width x channels at most kMaxRowBytes.
void BoxBlur(std::uint8_t* plane, int width, int height, int channels, int radius, std::uint8_t* scratch);

}  // namespace pelmorant::SmallBlur
