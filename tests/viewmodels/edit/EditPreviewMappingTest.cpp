/*
 * Checks the geometry between the preview host, measured in view pixels, and the video frame,
 * measured in frame pixels. EditPreviewPicture derives one scale and the bar offsets from the two
 * sizes. Show maps frame rectangles to the view, ToEditFrame maps pointer positions back, and
 * overlay drags use the same scale to turn view distances into frame distances. The tests use
 * plain numbers only and also cover hosts without area, NaN, infinities and results beyond 32
 * bits.
 */
#include "viewmodels/edit/EditPreviewMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "model/core/Rounding.h"

namespace pelmorant {
namespace {

constexpr PixelSize kFrame{1920, 1080};
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The scale is the smaller of the two ratios of host to frame. For 800 x 900 that is 800 / 1920,
// so the picture is 450 high and (900 - 450) / 2 = 225 is left above it. The point (960, 540) then
// shows at (400, 540 * 800 / 1920 + 225) = (400, 450).
TEST(EditPreviewMappingTest, FramesAreLetterboxedAndCentredInTheHost) {
  struct Case {
    double HostWidth, HostHeight;
    double Scale, Left, Top;
    PixelRect Rect;
    EditViewBox Shown;
  };
  const Case cases[] = {
      // Wide host: bars left and right.
      {1000, 400, 400.0 / 1080, (1000 - 1920 * 400.0 / 1080) / 2, 0, {0, 0, 1920, 1080},
       {(1000 - 1920 * 400.0 / 1080) / 2, 0, 1920 * 400.0 / 1080, 400}},
      // Tall host: bars above and below.
      {800, 900, 800.0 / 1920, 0, 225, {960, 540, 480, 270}, {400, 450, 200, 112.5}},
      // A box too small to see stays 1 x 1.
      {800, 900, 800.0 / 1920, 0, 225, {0, 0, 1, 0}, {0, 225, 1, 1}},
  };
  for (const Case& c : cases) {
    const EditPreviewPicture picture(c.HostWidth, c.HostHeight, kFrame);
    ASSERT_TRUE(picture.LaidOut());
    EXPECT_DOUBLE_EQ(picture.Scale(), c.Scale);
    EXPECT_DOUBLE_EQ(picture.Left(), c.Left);
    EXPECT_DOUBLE_EQ(picture.Top(), c.Top);
    const EditViewBox shown = picture.Show(c.Rect);
    EXPECT_DOUBLE_EQ(shown.X, c.Shown.X) << c.HostWidth;
    EXPECT_DOUBLE_EQ(shown.Y, c.Shown.Y) << c.HostWidth;
    EXPECT_DOUBLE_EQ(shown.Width, c.Shown.Width) << c.HostWidth;
    EXPECT_DOUBLE_EQ(shown.Height, c.Shown.Height) << c.HostWidth;
  }
}

// The inverse of Show for points: subtract the offset, divide by the scale, then clamp. In the 800
// x 900 host, y 450 gives (450 - 225) * 2.4 = 540. Both ends of the range can be reached, so 1920
// and 1080 are valid results, and NaN maps to 0.
TEST(EditPreviewMappingTest, ViewPointsMapBackOntoTheFrameClampedToIt) {
  struct Case {
    double HostWidth, HostHeight, X, Y;
    PointF Frame;
  };
  const Case cases[] = {
      {800, 900, 400, 450, {960, 540}},
      {800, 900, 0, 225, {0, 0}},
      {800, 900, 400, 100, {960, 0}},      // in the bar above
      {800, 900, 900, 890, {1920, 1080}},  // past the corner
      {1000, 400, 0, 200, {0, 540}},       // in the bar on the left
      {1000, 400, 500, 200, {960, 540}},
      {1000, 400, kNan, -kInfinity, {0, 0}},
  };
  for (const Case& c : cases) {
    const PointF point = EditPreviewPicture(c.HostWidth, c.HostHeight, kFrame).ToEditFrame(c.X, c.Y);
    EXPECT_FLOAT_EQ(point.X, c.Frame.X) << c.HostWidth << " " << c.X;
    EXPECT_FLOAT_EQ(point.Y, c.Frame.Y) << c.HostWidth << " " << c.Y;
  }
}

// A zero, negative, NaN or infinite size gives no usable scale. LaidOut must report that, and the
// mapping functions must still return defined values.
TEST(EditPreviewMappingTest, HostsAndFramesWithoutAreaAreNotLaidOut) {
  struct Case {
    double HostWidth, HostHeight;
    PixelSize Frame;
  };
  const Case cases[] = {
      {1000, 0, kFrame},  {0, 400, kFrame},       {1000, 400, {0, 0}},      {1000, 400, {1920, 0}},
      {kNan, 400, kFrame}, {kInfinity, kInfinity, kFrame}, {-5, 400, kFrame}, {1000, 400, {-1920, -1080}},
  };
  for (const Case& c : cases) {
    const EditPreviewPicture picture(c.HostWidth, c.HostHeight, c.Frame);
    EXPECT_FALSE(picture.LaidOut()) << c.HostWidth << "x" << c.HostHeight << " " << c.Frame.ToString();
    // Presses are ignored: a drag leaves the rectangle, a point maps to the origin.
    const PixelRect start{kMax - 10, kMin + 10, kMax, kMax};
    // The rectangle lies at the 32-bit limits and the drag is a billion pixels long, so any
    // arithmetic done on it would show in the result.
    EXPECT_EQ(DragEditOverlay(start, DragHandle::BottomRight, 1e9, -1e9, picture), start);
    EXPECT_EQ(picture.ToEditFrame(500, 200), (PointF{0, 0}));
  }
}

// The reach is 16 view pixels, inclusive, and must hold on both axes: (16, 16) is the corner,
// while (17, 16) moves the box. It also extends outside the box, as (-16, -16) shows. From the far
// sides it counts back, so 200 - 16 = 184 still resizes and 183 does not. The middle of an edge is
// no handle.
TEST(EditPreviewMappingTest, CornersWithinTheHandleReachResizeTheRestMoves) {
  struct Case {
    double X, Y;
    DragHandle Handle;
  };
  // A box of 200 x 100 view pixels.
  const Case cases[] = {
      {16, 16, DragHandle::TopLeft},      {-16, -16, DragHandle::TopLeft},   {17, 16, DragHandle::Move},
      {16, 17, DragHandle::Move},         {0, 84, DragHandle::BottomLeft},  {184, 0, DragHandle::TopRight},
      {200, 100, DragHandle::BottomRight}, {183, 100, DragHandle::Move},     {200, 50, DragHandle::Move},
      {100, 0, DragHandle::Move},         {100, 50, DragHandle::Move},
  };
  for (const Case& c : cases) EXPECT_EQ(EditOverlayHandleAt(c.X, c.Y, 200, 100), c.Handle) << c.X << "," << c.Y;
}

TEST(EditPreviewMappingTest, DragsMoveTheRightEdgesAndStopShortOfTheOtherCorner) {
  // Host 800 x 900: 1 view pixel is 2.4 frame pixels; the handles' 16 view pixels are 39 frame pixels.
  const EditPreviewPicture picture(800, 900, kFrame);
  // The right and bottom edges both lie at 500, which is where the 461 below comes from: 500 - 39.
  const PixelRect start{100, 200, 400, 300};
  struct Case {
    DragHandle Handle;
    double Dx, Dy;
    PixelRect Result;
  };
  // A drag of 10 view pixels is 24 frame pixels. TopRight by (10, 10) therefore takes the top from
  // 200 to 224 and the right edge from 500 to 524, while the left and bottom edges stay: width
  // 424, height 276.
  const Case cases[] = {
      {DragHandle::Move, 10, -5, {124, 188, 400, 300}},
      {DragHandle::BottomRight, 10, 10, {100, 200, 424, 324}},
      {DragHandle::TopRight, 10, 10, {100, 224, 424, 276}},
      {DragHandle::TopLeft, -10, -10, {76, 176, 424, 324}},
      {DragHandle::BottomLeft, 10, -10, {124, 200, 376, 276}},
      // Dragged past the opposite corner: stops ceil(16 / scale) short of it.
      {DragHandle::TopLeft, 1000, 1000, {461, 461, 39, 39}},
      {DragHandle::BottomRight, -1000, -1000, {100, 200, 39, 39}},
      // Nothing is kept on the frame.
      {DragHandle::Move, -1000, 0, {-2300, 200, 400, 300}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DragEditOverlay(start, c.Handle, c.Dx, c.Dy, picture), c.Result)
        << static_cast<int>(c.Handle) << " " << c.Dx << "," << c.Dy;
  }
}

TEST(EditPreviewMappingTest, DragsFarOutsideThe32BitRangeSaturateInsteadOfOverflowing) {
  const EditPreviewPicture picture(800, 900, kFrame);
  const PixelRect nearMax{kMax - 100, 0, 200, 200};
  // A move changes the position only. Each coordinate stops at its own limit and the size stays
  // 200 x 200, even with the right edge past the largest 32-bit value.
  EXPECT_EQ(DragEditOverlay(nearMax, DragHandle::Move, 1e12, -1e12, picture), (PixelRect{kMax, kMin, 200, 200}));
  // The right edge would be past 2^31: the width saturates; the short side grows to the handles.
  EXPECT_EQ(DragEditOverlay({kMin, 0, kMax, 10}, DragHandle::BottomRight, 1e12, 0, picture),
            (PixelRect{kMin, 0, kMax, 39}));
  // NaN counts as no movement, so left and width stay as they are. The infinite distance is held
  // by the minimum size: 100 - 39 = 61 for the top.
  EXPECT_EQ(DragEditOverlay({0, 0, 100, 100}, DragHandle::TopLeft, kNan, kInfinity, picture),
            (PixelRect{0, 61, 100, 39}));
}

// The smaller coordinates are rounded down and the larger ones up, so part of a pixel counts as a
// whole one: 10.5 to 30.5 becomes 10 to 31, which is 21 wide. The order of the two points makes no
// difference.
TEST(EditPreviewMappingTest, BlurDragsCoverBothPointsInWholePixels) {
  struct Case {
    PointF Start, Current;
    PixelRect Rect;
  };
  const Case cases[] = {
      {{10.5f, 20.25f}, {30.5f, 40.75f}, {10, 20, 21, 21}},
      {{30.5f, 40.75f}, {10.5f, 20.25f}, {10, 20, 21, 21}},
      {{100, 100}, {100, 100}, {100, 100, 0, 0}},  // one point: no area, nothing to apply
      {{0, 1080}, {1920, 0}, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) EXPECT_EQ(EditBlurDrag(c.Start, c.Current), c.Rect) << c.Rect.ToString();
  // The blur corner dragged out of the picture is clamped to the frame first.
  const EditPreviewPicture picture(1000, 400, kFrame);
  // The start is the centre of the host and maps to (960, 540); the end is outside and is clamped
  // to (1920, 0).
  EXPECT_EQ(EditBlurDrag(picture.ToEditFrame(500, 200), picture.ToEditFrame(2000, -300)),
            (PixelRect{960, 0, 960, 540}));
}

// A half goes to the even neighbour: 10.5 gives 10, 11.5 gives 12. Infinities saturate like other
// large values, while NaN gives no value at all.
TEST(EditPreviewMappingTest, BoxValuesRoundHalvesToEvenAndSaturateBothWays) {
  struct Case {
    double Value;
    std::optional<std::int32_t> Pixels;
  };
  const Case cases[] = {
      {10.5, 10},        {11.5, 12},       {-2.5, -2},       {7, 7},           {1e12, kMax},
      {-1e12, kMin},     {kInfinity, kMax}, {-kInfinity, kMin}, {kNan, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EditBoxValue(c.Value), c.Pixels) << c.Value;
  EXPECT_EQ(RoundHalfEvenSaturated(2147483647.4), kMax);
  EXPECT_EQ(RoundHalfEvenSaturated(-2147483648.6), kMin);
  // The rounding helper turns NaN into 0, so EditBoxValue has to tell NaN apart itself to return
  // nothing for it.
  EXPECT_EQ(RoundHalfEvenSaturated(kNan), 0);
}

}  // namespace
}  // namespace pelmorant
