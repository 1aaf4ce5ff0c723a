/*
 * Tests the arithmetic that places, sizes and crops the bubble: wheel steps for size and zoom,
 * snapping to the corners of a work area, and the square cut from a 1920 x 1080 frame. Most tests
 * run a table of plain cases next to extreme ones, so that NaN, huge values and integer limits
 * must end inside the permitted range instead of overflowing.
 */
#include "model/bubble/BubbleGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace pelmorant {
namespace {

constexpr double kBubbleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kBubbleMaxInt = std::numeric_limits<std::int32_t>::max();

TEST(BubbleGeometryTest, WheelStepsTwentyPixelsANotchWithinTheLimits) {
  struct Case {
    std::int32_t Size, Delta, Expected;
  };
  // A notch is a delta of 120, so -30 gives -5 pixels, while 5 gives 0.83 and is dropped. Sizes
  // stay within 120 to 480, even for deltas whose product with 20 would overflow 32 bits.
  for (const Case& c : {Case{200, 120, 220}, Case{470, 240, 480}, Case{200, -30, 195}, Case{200, 5, 200},
                        Case{480, 120, 480}, Case{120, -120, 120}, Case{200, kBubbleMaxInt, 480},
                        Case{200, std::numeric_limits<std::int32_t>::min(), 120}}) {
    EXPECT_EQ(BubbleGeometry::Wheel(c.Size, c.Delta), c.Expected) << c.Size << " " << c.Delta;
  }
}

TEST(BubbleGeometryTest, ZoomByIsATenthANotchWithinOneToFour) {
  struct Case {
    double Zoom;
    std::int32_t Delta;
    double Expected;
  };
  // The factor is 1.1 to the power of the notches: 3.9 * 1.21 = 4.72 is cut to 4. A NaN zoom falls
  // back to 1.
  for (const Case& c : {Case{1, 120, 1.1}, Case{2, -120, 2 / 1.1}, Case{4, 120, 4}, Case{1, -120, 1},
                        Case{3.9, 240, 4}, Case{kBubbleNaN, 120, 1}, Case{1, kBubbleMaxInt, 4}}) {
    EXPECT_DOUBLE_EQ(BubbleGeometry::ZoomBy(c.Zoom, c.Delta), c.Expected) << c.Zoom << " " << c.Delta;
  }
}

TEST(BubbleGeometryTest, SnapGoesToTheNearestCornerOrStaysInside) {
  const PixelRect work{100, 50, 1000, 600};  // centre 600, 350
  struct Case {
    PixelRect Rectangle;
    double Scale;
    bool Snap;
    PointI Expected;
  };
  // The work area ends at x = 1100 and y = 650, and the margin is 24 pixels times the scale. The
  // first case therefore lands at 1100 - 200 - 24 = 876 and 650 - 200 - 24 = 426.
  for (const Case& c : {
           Case{{500, 250, 200, 200}, 1, true, {876, 426}},    // centred exactly: bottom right
           Case{{120, 60, 200, 200}, 1, true, {124, 74}},      // top left
           Case{{120, 60, 200, 200}, 1.5, true, {136, 86}},    // margin 36
           Case{{800, 60, 200, 200}, 1.25, true, {870, 80}},   // top right, margin 30
           Case{{120, 400, 200, 200}, 1, true, {124, 426}},    // bottom left
           Case{{-50, 900, 200, 200}, 1, false, {100, 450}},   // clamped in
           Case{{500, 250, 200, 200}, 1, false, {500, 250}},   // left where it is
           Case{{0, 0, 1200, 800}, 1, false, {100, 50}},       // larger than the area: its top left
           Case{{120, 60, 200, 200}, kBubbleNaN, true, {100, 50}},   // no margin
           Case{{120, 60, 200, 200}, 1e300, true, {kBubbleMaxInt, kBubbleMaxInt}},
       }) {
    const PointI at = BubbleGeometry::Snap(c.Rectangle, work, c.Scale, c.Snap);
    EXPECT_EQ(at, c.Expected) << c.Rectangle.ToString() << " scale " << c.Scale << " snap " << c.Snap << " gave "
                              << at.X << ", " << at.Y;
  }
}

TEST(BubbleGeometryTest, CropAtIsASquareKeptInTheFrame) {
  struct Case {
    double X, Y, Zoom;
    PixelRect Expected;
  };
  // The side is 1080 / zoom, with the zoom held within 1 to 4, and the square is pushed back into
  // the frame: at zoom 2 the side is 540, so the left edge stops at 1920 - 540 = 1380. In the last
  // case 700.5 - 180 = 520.5 rounds to the even 520.
  for (const Case& c : {Case{0, 0, 4, {0, 0, 270, 270}}, Case{960, 540, 1, {420, 0, 1080, 1080}},
                        Case{0, 0, 1, {0, 0, 1080, 1080}}, Case{5000, 5000, 2, {1380, 540, 540, 540}},
                        Case{960, 540, 0.5, {420, 0, 1080, 1080}}, Case{960, 540, 9, {825, 405, 270, 270}},
                        Case{kBubbleNaN, kBubbleNaN, kBubbleNaN, {0, 0, 1080, 1080}}, Case{1e300, -1e300, 3, {1560, 0, 360, 360}},
                        Case{700.5, 300, 3, {520, 120, 360, 360}}}) {
    EXPECT_EQ(BubbleGeometry::CropAt(c.X, c.Y, c.Zoom), c.Expected) << c.X << ", " << c.Y << " x" << c.Zoom;
  }
}

TEST(BubbleGeometryTest, CropFollowsTheSettingsChoice) {
  BubbleSettings centre;
  centre.Zoom = 4;
  // The default choice ignores both the zoom of 4 and the face point.
  EXPECT_EQ(BubbleGeometry::Crop(centre, PointD{0, 0}), (PixelRect{420, 0, 1080, 1080}));
  BubbleSettings manual = centre;
  manual.Crop = BubbleCrop::Manual;
  manual.PanX = 0;
  manual.PanY = 0;
  EXPECT_EQ(BubbleGeometry::Crop(manual, PointD{960, 540}), (PixelRect{0, 0, 270, 270}));
  BubbleSettings face = centre;
  face.Crop = BubbleCrop::FollowFace;
  face.Zoom = 2;
  // Centring on the face would start at 1800 - 270 = 1530 and 100 - 270 = -170; the frame limits
  // these to 1380 and 0. Without a face the square is centred in the frame.
  EXPECT_EQ(BubbleGeometry::Crop(face, PointD{1800, 100}), (PixelRect{1380, 0, 540, 540}));
  EXPECT_EQ(BubbleGeometry::Crop(face, std::nullopt), (PixelRect{690, 270, 540, 540}));
}

TEST(BubbleGeometryTest, PanMovesTheCentreWithThePointerWithinTheFrame) {
  BubbleSettings start;
  start.Crop = BubbleCrop::Manual;
  struct Case {
    double Zoom;
    bool Mirror;
    std::int32_t Dx, Dy, Size;
    PointD Expected;
  };
  // Pan is a fraction of the frame. Dragging right moves the crop centre left by Dx * side / Size:
  // at zoom 1 that is 50 * 1080 / 200 = 270 frame pixels. The centre stays half a side from the
  // frame's edges, here 540 to 1380.
  for (const Case& c : {
           Case{1, false, 50, 100, 200, {(960 - 270.0) / 1920, 0.5}},  // one window pixel is 5.4 frame pixels
           Case{1, false, -10000, 0, 200, {1380.0 / 1920, 0.5}},
           Case{1, false, 10000, -10000, 200, {540.0 / 1920, 0.5}},      // zoom 1 never pans vertically
           Case{2, false, 0, 50, 270, {0.5, (540 - 100.0) / 1080}},
           Case{2, true, 50, 0, 270, {(960 + 100.0) / 1920, 0.5}},      // mirrored: the other way
           Case{2, false, 50, 0, 0, {0.5, 0.5}},                         // no size: unchanged
       }) {
    start.Zoom = c.Zoom;
    start.Mirror = c.Mirror;
    const PointD pan = BubbleGeometry::Pan(start, c.Dx, c.Dy, c.Size);
    EXPECT_NEAR(pan.X, c.Expected.X, 1e-12) << c.Dx << ", " << c.Dy;
    EXPECT_NEAR(pan.Y, c.Expected.Y, 1e-12) << c.Dx << ", " << c.Dy;
  }
}

TEST(BubbleGeometryTest, RoundToIntRoundsHalvesToEvenAndSaturates) {
  struct Case {
    double X;
    std::int32_t Expected;
  };
  // 2147483648 is one above the largest 32-bit integer and must saturate rather than wrap; NaN
  // becomes 0.
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{2147483648.0, kBubbleMaxInt}, Case{1e300, kBubbleMaxInt},
                        Case{kBubbleNaN, 0}, Case{-1e300, std::numeric_limits<std::int32_t>::min()}}) {
    EXPECT_EQ(BubbleGeometry::RoundToInt(c.X), c.Expected) << c.X;
  }
}

}  // namespace
}  // namespace pelmorant
