/*
 * Checks the mappings between three coordinate systems: the pixels of a pasted layer, the source
 * picture and the canvas on which the frame shows it. Most tests map there and back over many
 * frames, points and angles and expect the start again. Since a round trip would also pass if both
 * directions shared an error, others pin the canvas edges and a few positions worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/photo/BlankPictures.h"
#include "model/photo/PastedImage.h"
#include "model/photo/PhotoFrame.h"

namespace pelmorant {
namespace {

// Allows for the rounding that sines, cosines and two mappings in a row leave behind, in pixels
// for positions and in degrees for angles.
constexpr double kTolerance = 1e-6;

// Every orientation of a 400 x 300 picture: each turn, both mirrorings and every whole angle.
std::vector<PhotoFrame> EveryOrientation() {
  std::vector<PhotoFrame> frames;
  for (const bool mirrored : {false, true}) {
    PhotoFrame turned = PhotoFrame::Start(400, 300);
    if (mirrored) turned = turned.FlipHorizontal();
    for (int turns = 0; turns < 4; ++turns, turned = turned.RotateRight()) {
      // WithAngle returns a new frame, so `turned` stays straight for the next quarter turn. This
      // gives 2 x 4 x 91 = 728 frames.
      for (std::int32_t angle = -45; angle <= 45; ++angle) frames.push_back(turned.WithAngle(angle, CropAspect::Free));
    }
  }
  return frames;
}

std::vector<PhotoPoint> Grid() {
  // The points reach beyond the 400 x 300 picture on every side but the lower steps, since the
  // mappings must hold outside it too. There are 9 columns and 8 rows, so 72 points.
  std::vector<PhotoPoint> points;
  for (double x = -50; x <= 450; x += 62.5) {
    for (double y = -30; y <= 330; y += 45.25) points.push_back({x, y});
  }
  return points;
}

void ExpectNear(PhotoPoint actual, PhotoPoint expected) {
  EXPECT_NEAR(actual.X, expected.X, kTolerance);
  EXPECT_NEAR(actual.Y, expected.Y, kTolerance);
}

TEST(PhotoCoordinatesTest, ToSourceUndoesToCanvas) {
  for (const PhotoFrame& frame : EveryOrientation()) {
    SCOPED_TRACE(frame.ToString());
    for (const PhotoPoint p : Grid())
      ExpectNear(frame.ToSource(frame.ToCanvas(p.X, p.Y).X, frame.ToCanvas(p.X, p.Y).Y), p);
  }
}

TEST(PhotoCoordinatesTest, TheSourceCornersMapInsideTheCanvasTouchingEachEdge) {
  for (const PhotoFrame& frame : EveryOrientation()) {
    SCOPED_TRACE(frame.ToString());
    const PhotoSize canvas = frame.CanvasSize();
    // The bounds start at the opposite edges, so each corner can only widen them. They must end at
    // exactly the canvas size, neither cutting the picture nor leaving a margin.
    double left = canvas.Width, right = 0, top = canvas.Height, bottom = 0;
    for (const PhotoPoint corner : {PhotoPoint{0, 0}, PhotoPoint{400, 0}, PhotoPoint{0, 300}, PhotoPoint{400, 300}}) {
      const PhotoPoint p = frame.ToCanvas(corner.X, corner.Y);
      EXPECT_GE(p.X, -kTolerance);
      EXPECT_GE(p.Y, -kTolerance);
      EXPECT_LE(p.X, canvas.Width + kTolerance);
      EXPECT_LE(p.Y, canvas.Height + kTolerance);
      left = std::min(left, p.X);
      right = std::max(right, p.X);
      top = std::min(top, p.Y);
      bottom = std::max(bottom, p.Y);
    }
    EXPECT_NEAR(left, 0, kTolerance);
    EXPECT_NEAR(top, 0, kTolerance);
    EXPECT_NEAR(right, canvas.Width, kTolerance);
    EXPECT_NEAR(bottom, canvas.Height, kTolerance);
  }
}

TEST(PhotoCoordinatesTest, PlacementOfUndoesPoseOnCanvas) {
  for (const PhotoFrame& frame : EveryOrientation()) {
    SCOPED_TRACE(frame.ToString());
    for (const PhotoPoint p : Grid()) {
      // An angle of -180 must come back as -180 and not as 180, although both mean the same turn,
      // because the numbers are compared. 179.75 tests the other end, where adding the frame's
      // turn passes 180.
      for (const double angle : {-180.0, -97.5, 0.0, 33.0, 179.75}) {
        for (const bool mirrored : {false, true}) {
          const PastedPose pose{p.X, p.Y, 64, 20.5, angle, mirrored};
          const PastedPose onCanvas = frame.PoseOnCanvas(pose);
          // Two mirrorings cancel out, so the pose looks mirrored on the canvas only if exactly
          // one of pose and frame is.
          EXPECT_EQ(onCanvas.Mirrored, mirrored != frame.Mirrored);
          const PastedPose back = frame.PlacementOf(onCanvas);
          EXPECT_NEAR(back.X, pose.X, kTolerance);
          EXPECT_NEAR(back.Y, pose.Y, kTolerance);
          // A frame turns and mirrors but does not scale, so the sizes must match without
          // tolerance.
          EXPECT_EQ(back.Width, pose.Width);
          EXPECT_EQ(back.Height, pose.Height);
          EXPECT_NEAR(back.Angle, pose.Angle, kTolerance);
          EXPECT_EQ(back.Mirrored, pose.Mirrored);
        }
      }
    }
  }
}

TEST(PhotoCoordinatesTest, APoseOnTheCanvasTurnsWithTheFrame) {
  const PhotoFrame frame = PhotoFrame::Start(400, 300);
  const PastedPose pose{100, 50, 40, 20, 10, false};
  const PastedPose turned = frame.RotateRight().PoseOnCanvas(pose);
  // A right turn of a canvas 300 high takes (x, y) to (300 - y, x): (100, 50) becomes (250, 100),
  // and the angle 10 + 90 = 100.
  EXPECT_EQ(turned, (PastedPose{250, 100, 40, 20, 100, false}));
  const PastedPose mirrored = frame.FlipHorizontal().PoseOnCanvas(pose);
  // Mirroring gives x = 400 - 100 = 300 and reverses the sense of the angle.
  EXPECT_EQ(mirrored, (PastedPose{300, 50, 40, 20, -10, true}));
  const PastedPose straightened = frame.WithAngle(-20, CropAspect::Free).PoseOnCanvas(pose);
  EXPECT_EQ(straightened.Angle, -10);
}

TEST(PhotoCoordinatesTest, ToLocalUndoesFromLocal) {
  for (const bool mirrored : {false, true}) {
    for (double angle = -180; angle < 180; angle += 22.5) {
      PastedImage layer;
      layer.Pixels = testing::Blank(33, 21);
      // The scales differ, 71.5 / 33 across and 12 / 21 down, so the inverse must turn back before
      // it unstretches; the other order would not return to the start.
      layer.Placement = {120.25, -40.5, 71.5, 12, angle, mirrored};
      SCOPED_TRACE(layer.Placement.ToString());
      for (double x = -5; x <= 40; x += 4.5) {
        for (double y = -5; y <= 30; y += 3.5) {
          const PhotoPoint placed = layer.FromLocal(x, y);
          ExpectNear(layer.ToLocal(placed.X, placed.Y), {x, y});
        }
      }
    }
  }
}

TEST(PhotoCoordinatesTest, FromLocalStretchesTurnsAndMirrorsTheLayerPixels) {
  PastedImage layer;
  layer.Pixels = testing::Blank(10, 20);
  layer.Placement = {100, 200, 20, 10, 0, false};
  EXPECT_EQ(layer.FromLocal(5, 10), (PhotoPoint{100, 200}));
  // Pixels are doubled across and halved down about the centre (5, 10): the offset (-5, -10)
  // becomes (-10, -5), which added to (100, 200) gives (90, 195).
  EXPECT_EQ(layer.FromLocal(0, 0), (PhotoPoint{90, 195}));
  EXPECT_EQ(layer.FromLocal(10, 20), (PhotoPoint{110, 205}));
  layer.Placement.Mirrored = true;
  EXPECT_EQ(layer.FromLocal(0, 0), (PhotoPoint{110, 195}));
  layer.Placement = {100, 200, 20, 10, 90, false};
  // Turning the stretched offset (-10, -5) by 90 degrees gives (5, -10). The cosine of 90 degrees
  // is not exactly 0 in floating point, hence the tolerance.
  ExpectNear(layer.FromLocal(0, 0), {105, 190});
}

}  // namespace
}  // namespace pelmorant
