/*
 * Tests how the crop centre follows a detected face: it rests at the frame centre, ignores small
 * offsets while resting, and otherwise approaches the face exponentially until it lands. The
 * follower keeps its position between steps, so the order of calls within a test matters.
 */
#include "model/bubble/BubbleFaceFollow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmorant {
namespace {

FaceBox BubbleFaceAt(double x, double y) { return {float(x - 50), float(y - 60), float(x + 50), float(y + 60)}; }

TEST(BubbleFaceFollowTest, StartsAtTheFrameCentreAndStaysWithoutAFaceOrTime) {
  BubbleFaceFollow follow;
  EXPECT_EQ(follow.Step(std::nullopt, 1), (PointD{960, 540}));
  EXPECT_EQ(follow.Step(BubbleFaceAt(100, 100), 0), (PointD{960, 540}));
  EXPECT_EQ(follow.Step(BubbleFaceAt(100, 100), -1), (PointD{960, 540}));
  EXPECT_FALSE(follow.Moving());
}

TEST(BubbleFaceFollowTest, AFaceInsideTheDeadZoneDoesNotMoveARestingCentre) {
  BubbleFaceFollow follow;
  EXPECT_EQ(follow.Step(BubbleFaceAt(960 + 15.9, 540), 1), (PointD{960, 540}));
  EXPECT_FALSE(follow.Moving());
}

TEST(BubbleFaceFollowTest, MovesWithATimeConstantOfAThirdOfASecondAndLandsOnTheFace) {
  BubbleFaceFollow follow;
  const PointD first = follow.Step(BubbleFaceAt(960 + 100, 540), 0.3);
  // After one time constant 63.2 of the 100 pixels are covered, so X is about 1023.2.
  EXPECT_NEAR(first.X, 960 + 100 * (1 - std::exp(-1.0)), 1e-9);
  EXPECT_TRUE(follow.Moving());
  // Once moving it goes on inside the dead zone too.
  const PointD second = follow.Step(BubbleFaceAt(960 + 40, 540), 0.1);
  EXPECT_LT(second.X, first.X);
  // The comparison is exact: a long step must end on the face itself and at rest.
  EXPECT_EQ(follow.Step(BubbleFaceAt(960 + 40, 540), 10), (PointD{1000, 540}));
  EXPECT_FALSE(follow.Moving());
}

}  // namespace
}  // namespace pelmorant
