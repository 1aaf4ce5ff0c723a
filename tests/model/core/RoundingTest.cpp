#include "model/core/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelmorant {
namespace {

TEST(RoundingTest, HalvesToEvenAndAwayFromZero) {
  struct Case {
    double In, Even, Away;
  };
  const Case cases[] = {
      {0.5, 0, 1}, {1.5, 2, 2}, {2.5, 2, 3}, {-0.5, -0.0, -1}, {-1.5, -2, -2},
      {-2.5, -2, -3}, {2.4999, 2, 2}, {2.5001, 3, 3}, {-7.0, -7, -7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.In), c.Even) << c.In;
    EXPECT_EQ(RoundHalfAway(c.In), c.Away) << c.In;
  }
}

TEST(RoundingTest, SaturatingCastTruncatesAndClampsAndMapsNanToZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(SaturatingCast<std::int32_t>(2.9), 2);
  EXPECT_EQ(SaturatingCast<std::int32_t>(-2.9), -2);
  EXPECT_EQ(SaturatingCast<std::int32_t>(nan), 0);
  EXPECT_EQ(SaturatingCast<std::int32_t>(2147483648.0), 2147483647);
  EXPECT_EQ(SaturatingCast<std::int32_t>(2147483646.5), 2147483646);
  EXPECT_EQ(SaturatingCast<std::int32_t>(-infinity), -2147483647 - 1);
  EXPECT_EQ(SaturatingCast<std::int16_t>(40000.0), 32767);
  EXPECT_EQ(SaturatingCast<std::int16_t>(-40000.0), -32768);
  EXPECT_EQ(SaturatingCast<std::uint32_t>(4294967296.0), 4294967295u);
  EXPECT_EQ(SaturatingCast<std::uint32_t>(-1.0), 0u);
  EXPECT_EQ(SaturatingCast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(SaturatingCast<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(SaturatingCast<std::int64_t>(9007199254740993.0), 9007199254740992);
}

}  // namespace
}  // namespace pelmorant
