#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/canvas/Canvas2D.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

constexpr RgbaColor kShapeRed{1, 0, 0, 1};

// The alpha byte of the pixel at (x, y).
std::uint8_t AlphaAt(Canvas2D& canvas, int x, int y) {
  return canvas.Pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.Stride()) + 4 * x + 3];
}

std::array<std::uint8_t, 4> ShapePixelAt(Canvas2D& canvas, int x, int y) {
  const auto* p =
      canvas.Pixels().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.Stride()) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

TEST(CanvasShapesTest, FilledShapesCoverTheirInsideOnly) {
  Canvas2D canvas(100, 100);
  canvas.Fill(CanvasRoundedRectangle{10, 10, 90, 50, 20}, kShapeRed);
  EXPECT_EQ(ShapePixelAt(canvas, 50, 30), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(AlphaAt(canvas, 50, 11), 255) << "the straight edge between the corners";
  EXPECT_EQ(AlphaAt(canvas, 11, 11), 0) << "the rounded corner is cut off";
  EXPECT_EQ(AlphaAt(canvas, 50, 55), 0);

  Canvas2D ellipse(100, 100);
  ellipse.Fill(CanvasEllipse{50, 50, 40, 10}, kShapeRed);
  EXPECT_EQ(AlphaAt(ellipse, 50, 50), 255);
  EXPECT_EQ(AlphaAt(ellipse, 88, 50), 255);
  EXPECT_EQ(AlphaAt(ellipse, 50, 58), 255);
  EXPECT_EQ(AlphaAt(ellipse, 50, 62), 0);
  EXPECT_EQ(AlphaAt(ellipse, 85, 57), 0);

  Canvas2D triangle(100, 100);
  triangle.Fill(CanvasPolyline{{{10, 10}, {90, 10}, {10, 90}}, false}, kShapeRed);
  EXPECT_EQ(AlphaAt(triangle, 20, 20), 255) << "an open outline is filled as if closed";
  EXPECT_EQ(AlphaAt(triangle, 80, 80), 0);
}

TEST(CanvasShapesTest, StrokeEndsAndCornersFollowTheStroke) {
  struct Case {
    const char* name;
    CanvasStroke stroke;
    bool closed;
    int x, y;
    bool covered;
  };
  // A 20-wide stroke along (20, 50) -> (80, 50) -> (20, 20)'s corner, probed at an end and a corner.
  const Case cases[] = {
      {"flat cap leaves the end bare", {20, CanvasLineCap::Flat, CanvasLineJoin::Round, 10}, false, 15, 50, false},
      {"round cap covers past the end", {20, CanvasLineCap::Round, CanvasLineJoin::Round, 10}, false, 15, 50, true},
      {"square cap covers its corner", {20, CanvasLineCap::Square, CanvasLineJoin::Round, 10}, false, 12, 58, true},
      {"round cap leaves its corner", {20, CanvasLineCap::Round, CanvasLineJoin::Round, 10}, false, 12, 58, false},
      {"miter reaches the sharp corner", {20, CanvasLineCap::Flat, CanvasLineJoin::Miter, 10}, false, 88, 56, true},
      {"miter limit bevels it", {20, CanvasLineCap::Flat, CanvasLineJoin::Miter, 1}, false, 88, 56, false},
      {"bevel cuts it", {20, CanvasLineCap::Flat, CanvasLineJoin::Bevel, 10}, false, 88, 56, false},
      {"closed outline has no end", {20, CanvasLineCap::Flat, CanvasLineJoin::Round, 10}, true, 15, 50, true},
  };
  for (const Case& c : cases) {
    Canvas2D canvas(120, 120);
    canvas.Stroke(CanvasPolyline{{{20, 50}, {80, 50}, {20, 20}}, c.closed}, c.stroke, kShapeRed);
    EXPECT_EQ(AlphaAt(canvas, c.x, c.y) == 255, c.covered) << c.name;
    EXPECT_EQ(AlphaAt(canvas, c.x, c.y) == 0, !c.covered) << c.name;
  }
}

TEST(CanvasShapesTest, StrokedOutlinesStayHollow) {
  Canvas2D canvas(100, 100);
  canvas.Stroke(CanvasEllipse{50, 50, 30, 30}, {4}, kShapeRed);
  canvas.Stroke(CanvasRoundedRectangle{5, 5, 95, 95, 0}, {2}, kShapeRed);
  EXPECT_EQ(AlphaAt(canvas, 50, 50), 0);
  EXPECT_EQ(AlphaAt(canvas, 80, 50), 255);
  EXPECT_EQ(AlphaAt(canvas, 5, 50), 255);
  EXPECT_EQ(AlphaAt(canvas, 10, 50), 0);
}

TEST(CanvasShapesTest, CanvasDrawnAtAFractionalOffsetIsInterpolated) {
  Canvas2D source(8, 8);
  source.Clear({1, 1, 1, 1}, {2, 0, 1, 8});
  Canvas2D whole(8, 8);
  whole.DrawCanvas(source, 3, 0);
  EXPECT_EQ(AlphaAt(whole, 5, 4), 255);
  EXPECT_EQ(AlphaAt(whole, 4, 4), 0);
  EXPECT_EQ(AlphaAt(whole, 6, 4), 0);

  Canvas2D half(8, 8);
  half.DrawCanvas(source, 0.5, 0);
  EXPECT_NEAR(AlphaAt(half, 2, 4), 128, 1);
  EXPECT_NEAR(AlphaAt(half, 3, 4), 128, 1);
  EXPECT_EQ(AlphaAt(half, 1, 4), 0);
  EXPECT_EQ(AlphaAt(half, 4, 4), 0);
}

TEST(CanvasShapesTest, CopiesAtOffsetsCoverAsDrawingEachCopyDoes) {
  // A soft-edged disc, half transparent inside, drawn in one colour at offsets round a ring and
  // once more far off the edge, beside the same disc drawn at each offset in turn.
  constexpr RgbaColor kInk{0.1f, 0.6f, 0.3f, 1};
  Canvas2D source(40, 30);
  source.Fill(CanvasEllipse{20, 15, 9, 7}, {1, 1, 1, 0.5f});
  Canvas2D inked(40, 30);
  inked.Fill(CanvasEllipse{20, 15, 9, 7}, {kInk.R, kInk.G, kInk.B, 0.5f});
  std::vector<CanvasPoint> offsets;
  for (int k = 0; k < 12; ++k) offsets.push_back({2.4 * std::cos(k * M_PI / 6), 2.4 * std::sin(k * M_PI / 6)});
  offsets.push_back({-30.25, 0.5});
  Canvas2D once(40, 30), each(40, 30);
  once.Clear({1, 1, 1, 1}, {0, 0, 40, 2});
  each.Clear({1, 1, 1, 1}, {0, 0, 40, 2});
  once.DrawCanvasCopies(source, offsets, kInk);
  for (const CanvasPoint& offset : offsets) each.DrawCanvas(inked, offset.X, offset.Y);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const auto a = ShapePixelAt(once, x, y), b = ShapePixelAt(each, x, y);
      for (int c = 0; c < 4; ++c) {
        // The copies drawn one by one round to whole bytes after each copy.
        EXPECT_NEAR(a[c], b[c], 4) << x << "," << y << " channel " << c;
      }
    }
  }
  EXPECT_GT(AlphaAt(once, 20, 15), 200) << "many copies cover the middle";
  EXPECT_EQ(AlphaAt(once, 1, 20), 0);
}

TEST(CanvasShapesTest, CanvasesShareTheFontsTheyAreGiven) {
  const auto fonts = std::make_shared<CanvasFonts>();
  Canvas2D first(4, 4, fonts), second(4, 4, fonts);
  EXPECT_EQ(first.Fonts(), fonts);
  EXPECT_EQ(second.Fonts(), fonts);
  EXPECT_NE(Canvas2D(4, 4).Fonts(), fonts);
  EXPECT_THROW(Canvas2D(4, 4, nullptr), std::invalid_argument);
}

TEST(CanvasShapesTest, CairoFailureThrowsWithCairosMessage) {
  Canvas2D canvas(10, 10);
  try {
    canvas.Fill(CanvasEllipse{5, 5, std::numeric_limits<double>::infinity(), 2}, kShapeRed);
    FAIL() << "no error";
  } catch (const PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find("invalid matrix"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace pelmorant
