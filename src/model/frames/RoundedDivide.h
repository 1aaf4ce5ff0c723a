#pragma once

#include <cstdint>

namespace pelmorant {

// The rounded mean of `size` bytes from their sum: (sum + size / 2) / size, computed in single
// precision as (sum + size / 2 + 0.5) x (1 / size), truncated, so that pixel loops vectorise.
// Exact for sizes up to kLargestSize and sums up to 255 x size: sum and offset are whole numbers
// below 2^24, so exact as floats; the quotient lies at least 0.5 / size from the next whole
// number, and the two roundings err by less than 3 x 2^-24 x 256.
struct RoundedDivide {
  static constexpr int kLargestSize = 4095;
  float Offset, Inverse;
  explicit RoundedDivide(int size) : Offset(float(size / 2) + 0.5f), Inverse(1.0f / float(size)) {}
  std::uint8_t operator()(std::int32_t sum) const {
    return std::uint8_t(std::int32_t((float(sum) + Offset) * Inverse));
  }
};

}  // namespace pelmorant
