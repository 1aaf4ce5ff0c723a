#include "viewmodels/photo/PinchGesture.h"

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

using Pinch = PinchGesture::Result;

TEST(PinchGestureTest, TwoFingersSpreadingReportTheirScaleAndCentres) {
  PinchGesture pinch;
  EXPECT_FALSE(pinch.Down(1, 0, 0));
  EXPECT_TRUE(pinch.Down(2, 100, 0));
  EXPECT_EQ(pinch.Move(2, 200, 0), (Pinch{2, 50, 0, 100, 0}));
  EXPECT_EQ(pinch.Move(1, 100, 0), (Pinch{1, 50, 0, 150, 0}));
}

TEST(PinchGestureTest, FingersDownOnOneSpotAlwaysReportScaleOne) {
  PinchGesture pinch;
  pinch.Down(1, 10, 10);
  ASSERT_TRUE(pinch.Down(2, 10, 10));
  EXPECT_EQ(pinch.Move(2, 300, 10)->Scale, 1);
}

TEST(PinchGestureTest, AThirdFingerLeavesThePinchAndLiftingAPinchingFingerEndsIt) {
  PinchGesture pinch;
  pinch.Down(1, 0, 0);
  pinch.Down(2, 100, 0);
  EXPECT_FALSE(pinch.Down(3, 50, 50));
  EXPECT_EQ(pinch.Move(3, 60, 60), std::nullopt);
  pinch.Up(3);
  EXPECT_FALSE(pinch.Has(3));
  EXPECT_EQ(pinch.Move(2, 50, 0), (Pinch{0.5, 50, 0, 25, 0}));

  pinch.Up(1);
  EXPECT_EQ(pinch.Move(2, 80, 0), std::nullopt);
  // Only a new second finger starts the next pinch.
  EXPECT_TRUE(pinch.Down(4, 0, 0));
  EXPECT_EQ(pinch.Move(4, 40, 0), (Pinch{0.5, 40, 0, 60, 0}));
}

TEST(PinchGestureTest, ASecondDownOfOneIdReplacesItsPoint) {
  PinchGesture pinch;
  pinch.Down(1, 0, 0);
  EXPECT_FALSE(pinch.Down(1, 30, 0));
  EXPECT_TRUE(pinch.Has(1));
  EXPECT_TRUE(pinch.Down(2, 130, 0));
  EXPECT_EQ(pinch.Move(2, 230, 0), (Pinch{2, 80, 0, 130, 0}));
  EXPECT_EQ(pinch.Move(9, 0, 0), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
