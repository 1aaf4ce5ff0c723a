#pragma once

#include <algorithm>
#include <cstdint>

#include "model/core/Rounding.h"

namespace pelmorant {

// A colour or alpha value as a byte: rounded to the nearest whole number, halves to even, then
// clamped to 0..255 (NaN gives 0). The same as RoundHalfEven followed by the clamp, written
// without branches so that loops over millions of pixels vectorise: once the value lies in
// 0..255, adding and taking away 2^52 (2^23 for a float) leaves it rounded to the nearest whole
// number, halves to even, in the default rounding mode.
inline std::uint8_t ToByte(double v) {
  v = v > 0 ? v : 0;
  v = v < 255 ? v : 255;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>((v + 0x1p52) - 0x1p52));
}

// The same in 32-bit floats.
inline std::uint8_t ToByte(float v) {
  v = v > 0 ? v : 0;
  v = v < 255 ? v : 255;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>((v + 0x1p23f) - 0x1p23f));
}

// ToByte of each lane of a vector of floats (the compiler's own vectors), in the low byte of a
// 32-bit lane of Words: after the clamp, adding 2^23 leaves the rounded value in the low bits of
// the sum's bits.
template <typename Words, typename Floats>
[[gnu::always_inline]] inline Words ToByteLanes(Floats v) {
  v = v > 0.0f ? v : 0.0f;
  v = v < 255.0f ? v : 255.0f;
  return reinterpret_cast<Words>(v + 0x1p23f) & 0xFFu;
}

// A whole number of pixels for a size: rounded, halves to even, at least 1 (NaN gives 1).
inline std::int32_t PixelCount(double value) { return std::max(1, SaturatingCast<std::int32_t>(RoundHalfEven(value))); }

}  // namespace pelmorant
