#include "model/core/PixelRect.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelmorant {
namespace {

TEST(PixelRectTest, TextFormAndValueEquality) {
  const PixelRect rect{-4, 2, 1920, 0};
  EXPECT_EQ(rect.ToString(), "PixelRect { X = -4, Y = 2, Width = 1920, Height = 0 }");
  EXPECT_EQ(rect, (PixelRect{-4, 2, 1920, 0}));
  EXPECT_EQ(std::hash<PixelRect>{}(rect), std::hash<PixelRect>{}(PixelRect{-4, 2, 1920, 0}));
  EXPECT_NE(rect, (PixelRect{-4, 2, 0, 1920}));
  EXPECT_NE(std::hash<PixelRect>{}(rect), std::hash<PixelRect>{}(PixelRect{-4, 2, 0, 1920}));
}

}  // namespace
}  // namespace pelmorant
