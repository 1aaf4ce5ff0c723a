#include "model/photo/MatteExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace pelmorant {
namespace {

std::uint32_t BitsOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Every 4099th float bit pattern (both signs, all exponents, NaNs included), the edges of the fast
// range and counts that leave partial blocks: the same bits as std::exp of the negated value.
TEST(MatteExpTest, ExpOfNegatedGivesTheBitsOfStdExp) {
  std::vector<float> values;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 4099) {
    const auto word = static_cast<std::uint32_t>(bits);
    float v;
    std::memcpy(&v, &word, sizeof v);
    values.push_back(v);
  }
  for (const float v : {0.0f, -0.0f, 88.0f, -88.0f, 87.99999f, -87.99999f, 88.73f, -88.73f, 103.98f, 104.0f, 1e-30f,
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()}) {
    values.push_back(v);
  }
  for (const std::size_t count : {values.size(), std::size_t{13}, std::size_t{7}, std::size_t{0}}) {
    std::vector<float> out(count, 123.0f);
    ExpOfNegated(values.data(), out.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(BitsOf(out[i]), BitsOf(std::exp(-values[i]))) << values[i];
    }
  }
}

}  // namespace
}  // namespace pelmorant
