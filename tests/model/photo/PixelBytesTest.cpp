#include "model/photo/PixelBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/core/Rounding.h"

namespace pelmorant {
namespace {

std::uint8_t ToByteReference(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::uint8_t>(std::clamp(RoundHalfEven(v), 0.0, 255.0));
}

TEST(PixelBytesTest, RoundsHalvesToEvenAndClampsLikeTheReference) {
  for (double v = -3; v <= 258; v += 0.125) {
    EXPECT_EQ(ToByte(v), ToByteReference(v)) << v;
    EXPECT_EQ(ToByte(static_cast<float>(v)), ToByteReference(v)) << v;
  }
  for (double v = 0; v <= 255; v += 0.001) {
    ASSERT_EQ(ToByte(v), ToByteReference(v)) << v;
    const float f = static_cast<float>(v);
    ASSERT_EQ(ToByte(f), ToByteReference(f)) << f;
  }
}

TEST(PixelBytesTest, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(ToByte(127.5), 128);
  EXPECT_EQ(ToByte(126.5), 126);
  EXPECT_EQ(ToByte(0.5), 0);
  EXPECT_EQ(ToByte(254.5), 254);
  EXPECT_EQ(ToByte(127.5f), 128);
  EXPECT_EQ(ToByte(std::nextafter(0.5, 1.0)), 1);
}

TEST(PixelBytesTest, ExtremesAndNaNStayInRange) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ToByte(kInf), 255);
  EXPECT_EQ(ToByte(-kInf), 0);
  EXPECT_EQ(ToByte(std::nan("")), 0);
  EXPECT_EQ(ToByte(1e300), 255);
  EXPECT_EQ(ToByte(std::numeric_limits<float>::infinity()), 255);
  EXPECT_EQ(ToByte(std::nanf("")), 0);
}

}  // namespace
}  // namespace pelmorant
