/*
 * Tables of rectangles and offsets that pin the overlay arithmetic on a 1920 x 1080 frame:
 * dragging by a handle, keeping an overlay reachable, nudging, and converting to preview units and
 * typed pixels. Drags arrive in preview units and are scaled to frame pixels before the limits
 * apply. Many rows feed NaN, infinity, zero or extreme integers, because the results must stay
 * within range without overflow.
 */
#include "viewmodels/overlays/OverlayGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelmorant {
namespace {

// One drag: the offset is in units of a preview of the given size, while both rectangles are in
// frame pixels.
struct OverlayDragCase {
  const char* Name;
  PixelRect Start;
  DragHandle Handle;
  double Dx, Dy, PreviewWidth, PreviewHeight;
  PixelRect Expected;
};

// Resizing moves the dragged corner and holds the opposite one. From {100, 100, 200, 100} the
// right edge is 300, so a top-left drag far right ends 16 wide at X = 300 - 16 = 284. Clamping the
// width without deriving X from the fixed edge would push the overlay along.
TEST(OverlayGeometryTest, DragsKeepSidesWithinLimitsAndTheFarEdgesFixed) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Offsets scale by frame over preview: 0.25 on a 960 wide preview is 0.25 * 1920 / 960 = 0.5
  // pixel, which rounds away from zero to 1, and -0.25 to -1. A zero or NaN preview size returns
  // the start untouched, so even X = -5000 is not pulled back onto the frame. A tiny but positive
  // size gives a huge offset that the limits then catch.
  const OverlayDragCase cases[] = {
      {"top-left far right stops 16 wide",
       {100, 100, 200, 100},
       DragHandle::TopLeft,
       5000,
       0,
       1920,
       1080,
       {284, 100, 16, 100}},
      {"top-left far down stops 16 high",
       {100, 100, 200, 100},
       DragHandle::TopLeft,
       0,
       5000,
       1920,
       1080,
       {100, 184, 200, 16}},
      {"bottom-right beyond 4096 stops there",
       {0, 0, 100, 100},
       DragHandle::BottomRight,
       10000,
       10000,
       1920,
       1080,
       {0, 0, 4096, 4096}},
      {"top-right keeps the left edge",
       {100, 100, 200, 100},
       DragHandle::TopRight,
       -1000,
       -20,
       1920,
       1080,
       {100, 80, 16, 120}},
      {"bottom-left keeps the right edge",
       {100, 100, 200, 100},
       DragHandle::BottomLeft,
       -50,
       30,
       1920,
       1080,
       {50, 100, 250, 130}},
      {"a quarter unit on a half-size preview is one pixel",
       {100, 100, 50, 50},
       DragHandle::Move,
       0.25,
       0.25,
       960,
       540,
       {101, 101, 50, 50}},
      {"and minus a quarter is minus one",
       {100, 100, 50, 50},
       DragHandle::Move,
       -0.25,
       -0.25,
       960,
       540,
       {99, 99, 50, 50}},
      {"a move far left keeps 16 pixels on the frame",
       {100, 100, 200, 100},
       DragHandle::Move,
       -5000,
       0,
       1920,
       1080,
       {-184, 100, 200, 100}},
      {"a preview without width changes nothing",
       {-5000, 0, 100, 100},
       DragHandle::Move,
       10,
       10,
       0,
       540,
       {-5000, 0, 100, 100}},
      {"a NaN preview changes nothing",
       {-5000, 0, 100, 100},
       DragHandle::BottomRight,
       10,
       10,
       kNaN,
       540,
       {-5000, 0, 100, 100}},
      {"a tiny preview is clamped", {100, 100, 50, 50}, DragHandle::Move, 1, -1, 1e-9, 1e-9, {1904, 16 - 50, 50, 50}},
      {"a tiny preview resizes to the limit",
       {100, 100, 50, 50},
       DragHandle::BottomRight,
       1,
       1,
       1e-9,
       1e-9,
       {100, 100, 4096, 4096}},
      {"a NaN offset is no offset",
       {100, 100, 50, 50},
       DragHandle::TopLeft,
       kNaN,
       kNaN,
       1920,
       1080,
       {100, 100, 50, 50}},
  };
  for (const OverlayDragCase& c : cases) {
    EXPECT_EQ(OverlayGeometry::Drag(c.Start, c.Handle, c.Dx, c.Dy, c.PreviewWidth, c.PreviewHeight), c.Expected)
        << c.Name;
  }
}

// The kept part is the smaller of 16 and the overlay's own side. A width of 100 may go left to 16
// - 100 = -84, while a 10 x 10 overlay must stay wholly visible and stops at 0, or at 1920 - 10 =
// 1910 on the right.
TEST(OverlayGeometryTest, KeepsSixteenPixelsOrAllOfASmallerOverlayOnTheFrame) {
  // The last row starts at the smallest 32-bit X with the largest width, so the sums behind the
  // limits must not wrap around.
  const std::pair<PixelRect, PixelRect> cases[] = {
      {{-5000, -5000, 100, 50}, {-84, -34, 100, 50}},
      {{-50, -50, 10, 10}, {0, 0, 10, 10}},
      {{5000, 5000, 100, 50}, {1904, 1064, 100, 50}},
      {{1915, 1075, 10, 4}, {1910, 1075, 10, 4}},
      {{500, 500, 100, 50}, {500, 500, 100, 50}},
      {{std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(), 16},
       {16 - std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::max(), 16}},
  };
  for (const auto& [rect, kept] : cases) EXPECT_EQ(OverlayGeometry::KeepOnFrame(rect), kept) << rect.ToString();
  // A nudge goes through the same limit: -84 - 10 would be -94 and is held at -84, while Y still
  // moves by 5.
  EXPECT_EQ(OverlayGeometry::Nudge({-84, 0, 100, 50}, -10, 5), (PixelRect{-84, 5, 100, 50}));
}

TEST(OverlayGeometryTest, PreviewPlacesAndTypedPixels) {
  const auto box = OverlayGeometry::ToPreview({960, 540, 192, 108}, 960, 540);
  EXPECT_EQ(box, (std::array<double, 4>{480, 270, 96, 54}));
  // Typed values round halves to the even neighbour, so 100.5 gives 100 and 101.5 gives 102,
  // unlike a drag, where half a pixel becomes a whole one. NaN becomes 0, and huge values stop at
  // 2^30 - 1 and -2^30, which leaves headroom for adding two of them in 32 bits.
  const std::pair<double, std::int32_t> typed[] = {{100.5, 100},
                                                   {101.5, 102},
                                                   {-0.5, 0},
                                                   {std::numeric_limits<double>::quiet_NaN(), 0},
                                                   {1e300, 1'073'741'823},
                                                   {-1e300, -1'073'741'824},
                                                   {std::numeric_limits<double>::infinity(), 1'073'741'823}};
  for (const auto& [value, pixels] : typed) EXPECT_EQ(OverlayGeometry::ToPixels(value), pixels) << value;
}

}  // namespace
}  // namespace pelmorant
