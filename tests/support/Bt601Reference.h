#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pelmorant::testing {

// A limited-range colour matrix as its definition writes it: the weights of R, G, B in 1/256
// for Y, U and V.
struct ReferenceMatrix {
  int Y[3];
  int U[3];
  int V[3];
};

inline constexpr ReferenceMatrix kReferenceBt601{{66, 129, 25}, {-38, -74, 112}, {112, -94, -18}};
inline constexpr ReferenceMatrix kReferenceBt709{{47, 157, 16}, {-26, -86, 112}, {112, -102, -10}};

// Limited-range colour of BGRA pixels written straight from its definition, one pixel or one
// 2x2 block at a time, for tests to hold the converters against (BT.601 unless told).
inline std::uint8_t ReferenceLuma(const std::uint8_t* pixel, const ReferenceMatrix& m = kReferenceBt601) {
  return std::uint8_t(((m.Y[0] * pixel[2] + m.Y[1] * pixel[1] + m.Y[2] * pixel[0] + 128) >> 8) + 16);
}

// U and V of the 2x2 block whose top-left pixel is `topLeft`, its rows `stride` bytes apart.
inline void ReferenceChroma(const std::uint8_t* topLeft, std::size_t stride, std::uint8_t* uv,
                            const ReferenceMatrix& m = kReferenceBt601) {
  int mean[3];
  for (int k = 0; k < 3; ++k) {
    mean[k] = (topLeft[k] + topLeft[4 + k] + topLeft[stride + k] + topLeft[stride + 4 + k] + 2) / 4;
  }
  const int u = ((m.U[0] * mean[2] + m.U[1] * mean[1] + m.U[2] * mean[0] + 128) >> 8) + 128;
  const int v = ((m.V[0] * mean[2] + m.V[1] * mean[1] + m.V[2] * mean[0] + 128) >> 8) + 128;
  uv[0] = std::uint8_t(std::clamp(u, 0, 255));
  uv[1] = std::uint8_t(std::clamp(v, 0, 255));
}

}  // namespace pelmorant::testing
