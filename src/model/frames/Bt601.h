#pragma once

#include <algorithm>
#include <cstdint>

namespace pelmorant::Bt601 {

// BT.601 studio-range colour of one pixel in integer form; >> is an arithmetic shift
// (a division by 256 rounded towards minus infinity). Inline so pixel loops vectorise.
inline int Luma(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
inline int ChromaU(int r, int g, int b) { return std::clamp(((112 * b - 74 * g - 38 * r + 128) >> 8) + 128, 0, 255); }
inline int ChromaV(int r, int g, int b) { return std::clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 0, 255); }

// The way back, studio-range Y, U, V to full-range R, G, B, in 20-bit fixed point: the
// coefficients are the inverse matrix times 2^20. The face and background code converts with
// these (integers here, the same values / 2^20 as floats where it filters in floats).
inline constexpr int kLumaToRgb20 = 1220542;
inline constexpr int kVToRed20 = 1673527;
inline constexpr int kUToGreen20 = 409993;
inline constexpr int kVToGreen20 = 852492;
inline constexpr int kUToBlue20 = 2116026;
inline constexpr float kFixed20 = 1048576.0f;

// Luma with the rounding term: max(Y - 16, 0) x 1220542 + 2^19, shared by the three channels.
inline int ScaledLuma20(int y) { return std::max(y - 16, 0) * kLumaToRgb20 + (1 << 19); }
inline int Red20(int scaledLuma, int v) { return std::clamp((scaledLuma + (v - 128) * kVToRed20) >> 20, 0, 255); }
inline int Green20(int scaledLuma, int u, int v) {
  return std::clamp((scaledLuma - (u - 128) * kUToGreen20 - (v - 128) * kVToGreen20) >> 20, 0, 255);
}
inline int Blue20(int scaledLuma, int u) { return std::clamp((scaledLuma + (u - 128) * kUToBlue20) >> 20, 0, 255); }

// One opaque BGRA pixel (blue in the low byte, alpha 255 in the high one) from studio-range
// Y, U, V, as blue = (E + 516 U + 128) >> 8, green = (E - 100 U - 208 V + 128) >> 8 and
// red = (E + 409 V + 128) >> 8 with E = (Y - 16) x 298, U and V less 128. Taking the multiples
// of 256 out of each coefficient (298 = 256 + 42, 516 = 512 + 4, -208 = -256 + 48,
// 409 = 512 - 103) gives the same results with every intermediate inside 16 bits:
//   blue = Y' + 2U + ((42 Y' + 128 + 4 U) >> 8)
//   green = Y' - V + ((42 Y' + 128 - 100 U + 48 V) >> 8)
//   red = Y' + 2V + ((42 Y' + 128 - 103 V) >> 8)
// where Y' = Y - 16 (-16..239) and U, V are -128..127 (the largest inner sum is 29,062), so a
// loop over it vectorises in 16-bit lanes, twice as many a vector as 32-bit ones. Every step is
// cast to 16 bits in writing: the compiler narrows only what it is shown. (PreviewImage keeps its
// own copy inline, where its 2x2 luma mean measured faster.)
inline std::uint32_t OpaqueBgra(std::int16_t luma, std::int16_t chromaU, std::int16_t chromaV) {
  using I16 = std::int16_t;
  const I16 y = I16(luma - 16);
  const I16 u = I16(chromaU - 128);
  const I16 v = I16(chromaV - 128);
  const I16 e = I16(42 * y + 128);
  const auto byte = [](I16 value) { return static_cast<std::uint32_t>(std::clamp<I16>(value, 0, 255)); };
  const std::uint32_t blue = byte(I16(y + 2 * u + I16((e + 4 * u) >> 8)));
  const std::uint32_t green = byte(I16(y - v + I16(I16(e - 100 * u + 48 * v) >> 8)));
  const std::uint32_t red = byte(I16(y + 2 * v + I16((e - 103 * v) >> 8)));
  return blue | green << 8 | red << 16 | 0xFF000000u;
}

}  // namespace pelmorant::Bt601
