/*
 * Checks the geometry of a pasted picture's pose: a centre, a size, an angle in degrees and a
 * mirror flag, with y growing downward and positive angles turning clockwise. The tests cover
 * angle normalising, pixel alignment, corners and bounds, then the resizing, rotating, hit testing
 * and moving that build on the same rotated rectangle. Results that go through sines and cosines
 * are mostly compared within 1e-12, the others exactly.
 */
#include "model/photo/PastedPose.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmorant {
namespace {

// The range includes -180 and excludes 180, so a half turn has a single form: 540 less a full turn
// is 180, which becomes -180. The angles are exact in binary, so no tolerance is needed.
TEST(PastedPoseTest, NormalizeBringsAnglesIntoMinus180To180) {
  const struct {
    double Angle, Expected;
  } cases[] = {{180, -180}, {-180, -180}, {270, -90}, {540, -180},    {0, 0},     {179.5, 179.5},
               {-181, 179}, {360, 0},     {-360, 0},  {720.25, 0.25}, {-90, -90}, {90, 90}};
  for (const auto& c : cases) EXPECT_EQ(PastedPose::Normalize(c.Angle), c.Expected) << c.Angle;
}

// The left and top edges are rounded, not the centre. In the first row the left edge 10.4 - 10 =
// 0.4 goes to 0 and the top 10.6 - 10.5 = 0.1 goes to 0, giving the centre (10, 10.5). Poses with
// a turn, a fractional size or a size that is not finite come back unchanged.
TEST(PastedPoseTest, OnWholePixelsPutsTheEdgesOfUprightWholeSizedPosesOnWholeUnits) {
  const struct {
    PastedPose Pose, Expected;
  } cases[] = {
      {{10.4, 10.6, 20, 21, 0, false}, {10, 10.5, 20, 21, 0, false}},
      {{10.5, 10.5, 21, 21, 0, true}, {10.5, 10.5, 21, 21, 0, true}},
      {{322.5, 412, 64, 64, 0, false}, {322, 412, 64, 64, 0, false}},  // left 290.5 rounds to even 290
      {{323.5, 412, 64, 64, 0, false}, {324, 412, 64, 64, 0, false}},  // left 291.5 rounds to even 292
      {{-0.5, -0.5, 2, 2, 0, false}, {-1, -1, 2, 2, 0, false}},        // left -1.5 rounds to even -2
      {{10.4, 10.6, 20, 21, 0.5, false}, {10.4, 10.6, 20, 21, 0.5, false}},
      {{10.4, 10.6, 20.5, 21, 0, false}, {10.4, 10.6, 20.5, 21, 0, false}},
      {{10.4, 10.6, 20, 21.25, 0, false}, {10.4, 10.6, 20, 21.25, 0, false}},
      {{10.4, 10.6, 20, 21, -90, false}, {10.4, 10.6, 20, 21, -90, false}},
      {{10.4, 10.6, 20, NAN, 0, false}, {10.4, 10.6, 20, NAN, 0, false}},
      {{10.4, 10.6, INFINITY, 2, 0, false}, {10.4, 10.6, INFINITY, 2, 0, false}},
  };
  // NaN differs from itself under the built-in comparison, so the NAN row passes only if the
  // equality of poses counts two NaN heights as equal.
  for (const auto& c : cases) EXPECT_EQ(c.Pose.OnWholePixels(), c.Expected) << c.Pose;
}

TEST(PastedPoseTest, CornersAndBoundsFollowTheRotation) {
  const PastedPose upright{50, 25, 100, 50, 0, false};
  EXPECT_EQ(upright.Corner(PastedHandle::TopLeft), (PhotoPoint{0, 0}));
  EXPECT_EQ(upright.Corner(PastedHandle::TopRight), (PhotoPoint{100, 0}));
  EXPECT_EQ(upright.Corner(PastedHandle::BottomLeft), (PhotoPoint{0, 50}));
  EXPECT_EQ(upright.Corner(PastedHandle::BottomRight), (PhotoPoint{100, 50}));
  EXPECT_EQ(upright.Bounds(), (PhotoRect{0, 0, 100, 50}));

  const PastedPose quarter{50, 25, 100, 50, 90, false};
  // The offset (-50, -25) from the centre turns into (25, -50), which puts the corner at (75,
  // -25).
  const PhotoPoint topLeft = quarter.Corner(PastedHandle::TopLeft);  // turned clockwise: top-left goes top-right
  EXPECT_NEAR(topLeft.X, 75, 1e-12);
  EXPECT_NEAR(topLeft.Y, -25, 1e-12);
  // A quarter turn swaps the sides: 50 wide and 100 high around the unchanged centre (50, 25).
  const PhotoRect bounds = quarter.Bounds();
  EXPECT_NEAR(bounds.X, 25, 1e-12);
  EXPECT_NEAR(bounds.Y, -25, 1e-12);
  EXPECT_NEAR(bounds.Width, 50, 1e-12);
  EXPECT_NEAR(bounds.Height, 100, 1e-12);

  // Half the diagonal of a 10 by 10 square is 5 times the root of 2, and that is how far the
  // bounds reach from the centre.
  const PhotoRect diamond = PastedPose{0, 0, 10, 10, 45, false}.Bounds();
  EXPECT_NEAR(diamond.Width, 10 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(diamond.X, -5 * std::sqrt(2.0), 1e-12);
}

// The centre moves so that the corner opposite the handle stays put. With Keep, the side whose
// relative change is larger sets one scale for both: 10 and 20 on 100 by 50 give 1.1 and 1.4, so
// 1.4 wins. The floor then also keeps the proportions: -99, -49 asks for scale 0.01, which is
// raised to 4 / 50 = 0.08 and gives 8 by 4.
TEST(PastedPoseTest, ResizedKeepsTheOppositeCornerAndAFloorOf4By4) {
  const PastedPose pose{50, 25, 100, 50, 0, false};
  const struct {
    PastedHandle Handle;
    double Dx, Dy;
    bool Keep;
    PastedPose Expected;
  } cases[] = {
      {PastedHandle::BottomRight, -200, -200, false, {2, 2, 4, 4, 0, false}},
      {PastedHandle::BottomRight, 50, 0, true, {75, 37.5, 150, 75, 0, false}},
      {PastedHandle::BottomRight, 50, 0, false, {75, 25, 150, 50, 0, false}},
      {PastedHandle::BottomRight, 10, 20, true, {70, 35, 140, 70, 0, false}},  // the height changed more: 1.4
      {PastedHandle::TopLeft, 20, 10, false, {60, 30, 80, 40, 0, false}},
      {PastedHandle::TopLeft, 500, 500, false, {98, 48, 4, 4, 0, false}},  // never inside out
      {PastedHandle::TopRight, 10, -10, false, {55, 20, 110, 60, 0, false}},
      {PastedHandle::BottomLeft, -10, 10, false, {45, 30, 110, 60, 0, false}},
      {PastedHandle::BottomRight, -99, -49, true, {4, 2, 8, 4, 0, false}},      // 4 / shorter side: 8 x 4
      {PastedHandle::BottomRight, -50, 0, true, {25, 12.5, 50, 25, 0, false}},  // the width changed more: 0.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.Handle) << " by " << c.Dx << ", " << c.Dy << " keep "
                                      << c.Keep);
    const PastedPose resized = pose.Resized(c.Handle, c.Dx, c.Dy, c.Keep);
    EXPECT_EQ(resized, c.Expected);
  }
}

TEST(PastedPoseTest, ResizedWorksAlongTheAxesOfARotatedPose) {
  // The drag is given in screen units and must be turned back by the pose's angle first: (-10, 0)
  // becomes (0, 10) along its own axes, so the height grows from 20 to 30 and the width stays 40.
  const PastedPose pose{0, 0, 40, 20, 90, true};
  const PhotoPoint fixed = pose.Corner(PastedHandle::TopLeft);
  // Turned a quarter, the pose's height runs right to left on screen: pulling the bottom-right
  // corner left lengthens the height.
  const PastedPose resized = pose.Resized(PastedHandle::BottomRight, -10, 0, false);
  EXPECT_NEAR(resized.Width, 40, 1e-12);
  EXPECT_NEAR(resized.Height, 30, 1e-12);
  EXPECT_EQ(resized.Angle, 90);
  EXPECT_TRUE(resized.Mirrored);
  // Growing the height shifts the centre from (0, 0) to (-5, 0), which holds the top-left corner
  // at (10, -20).
  const PhotoPoint stays = resized.Corner(PastedHandle::TopLeft);
  EXPECT_NEAR(stays.X, fixed.X, 1e-12);
  EXPECT_NEAR(stays.Y, fixed.Y, 1e-12);
}

// The new angle depends only on the direction from the centre, not on the old 33 degrees. Straight
// up is 0 and right is 90; straight down comes out as -180, in keeping with the normalised range.
// A point on the centre has no direction and gives 90.
TEST(PastedPoseTest, RotatedTowardsPointsTheTopAtThePoint) {
  const PastedPose pose{10, 10, 4, 4, 33, false};
  const struct {
    double X, Y, Angle;
  } cases[] = {{10, 0, 0}, {20, 10, 90}, {10, 20, -180}, {0, 10, -90}, {20, 0, 45}, {10, 10, 90}};
  for (const auto& c : cases) {
    const PastedPose rotated = pose.RotatedTowards(c.X, c.Y);
    EXPECT_NEAR(rotated.Angle, c.Angle, 1e-12) << c.X << ", " << c.Y;
    EXPECT_EQ(rotated.X, 10);
    EXPECT_EQ(rotated.Width, 4);
  }
}

TEST(PastedPoseTest, ContainsIncludesTheEdgesOfTheRotatedRectangle) {
  const PastedPose upright{50, 25, 100, 50, 0, false};
  const PastedPose diamond{0, 0, 10, 10, 45, false};
  const struct {
    PastedPose Pose;
    double X, Y;
    bool Inside;
  } cases[] = {
      {upright, 0, 0, true},        {upright, 100, 50, true},  {upright, 100.001, 25, false},
      {upright, 50, -0.001, false}, {upright, 50, 25, true},   {diamond, 0, 7, true},
      {diamond, 5, 5, false},       {diamond, 3.5, 3.5, true}, {diamond, -7.1, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Pose.Contains(c.X, c.Y), c.Inside) << c.Pose << " " << c.X << ", " << c.Y;
}

TEST(PastedPoseTest, MovedShiftsOnlyTheCentre) {
  EXPECT_EQ((PastedPose{1, 2, 3, 4, 5, true}).Moved(0.5, -2), (PastedPose{1.5, 0, 3, 4, 5, true}));
}

}  // namespace
}  // namespace pelmorant
