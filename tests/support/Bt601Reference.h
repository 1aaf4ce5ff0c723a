#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pelmorant::testing {

// BT.601 limited-range colour of BGRA pixels written straight from its definition, one pixel or
// one 2x2 block at a time, for tests to hold the converters against.
inline std::uint8_t ReferenceLuma(const std::uint8_t* pixel) {
  return std::uint8_t(((66 * pixel[2] + 129 * pixel[1] + 25 * pixel[0] + 128) >> 8) + 16);
}

// U and V of the 2x2 block whose top-left pixel is `topLeft`, its rows `stride` bytes apart.
inline void ReferenceChroma(const std::uint8_t* topLeft, std::size_t stride, std::uint8_t* uv) {
  int mean[3];
  for (int k = 0; k < 3; ++k) {
    mean[k] = (topLeft[k] + topLeft[4 + k] + topLeft[stride + k] + topLeft[stride + 4 + k] + 2) / 4;
  }
  const int u = ((112 * mean[0] - 74 * mean[1] - 38 * mean[2] + 128) >> 8) + 128;
  const int v = ((112 * mean[2] - 94 * mean[1] - 18 * mean[0] + 128) >> 8) + 128;
  uv[0] = std::uint8_t(std::clamp(u, 0, 255));
  uv[1] = std::uint8_t(std::clamp(v, 0, 255));
}

}  // namespace pelmorant::testing
