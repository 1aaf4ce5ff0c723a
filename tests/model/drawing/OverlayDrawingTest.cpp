#include "model/drawing/OverlayDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

DrawStroke DrawingStroke(InkColor color, float width, std::vector<InkPoint> points) {
  return {color, width, std::make_shared<const std::vector<InkPoint>>(std::move(points))};
}

// The BGRA of frame pixel (x, y) in a rendered picture; transparent outside it.
std::array<int, 4> DrawingPixelAt(const DrawingPicture& picture, int x, int y) {
  const PixelRect& place = picture.Place;
  if (!picture.HasPicture || x < place.X || y < place.Y || x >= place.X + place.Width || y >= place.Y + place.Height) {
    return {0, 0, 0, 0};
  }
  const std::uint8_t* pixel =
      picture.Pixels.Bgra()->data() + (static_cast<std::size_t>(y - place.Y) * place.Width + (x - place.X)) * 4;
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// The ink's opaque BGRA.
std::array<int, 4> DrawingInkOf(InkColor color) {
  const std::uint32_t argb = ScreenInk::Argb(color);
  return {static_cast<int>(argb & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>((argb >> 16) & 0xFF),
          255};
}

TEST(OverlayDrawingTest, MapsPreviewPointsOntoTheFrameAndDropsThoseThatAreNotFinite) {
  EXPECT_EQ(OverlayDrawing::ToFrame(480, 270, 960, 540), (InkPoint{960, 540}));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<PreviewPoint> points = {{10, 20}, {nan, 5}, {5, inf}, {1e300, 1}, {30, 40}};
  EXPECT_EQ(OverlayDrawing::ToFrame(points, 1920, 1080), (std::vector<InkPoint>{{10, 20}, {30, 40}}));
}

TEST(OverlayDrawingTest, BoundsReachHalfThePenAndAPixelAndStayWithinAMillion) {
  EXPECT_EQ(OverlayDrawing::Bounds(DrawingStroke(InkColor::Red, 6, {{10.5f, 20.5f}})), (StrokeBounds{6, 16, 15, 25}));
  EXPECT_EQ(OverlayDrawing::Bounds(DrawingStroke(InkColor::Red, 6, {{1e30f, -1e30f}, {0, 0}})),
            (StrokeBounds{-4, -1'000'000, 1'000'000, 4}));
}

TEST(OverlayDrawingTest, APictureCoversTheStrokesOnEvenEdgesAndAtLeastSixteenPixels) {
  const DrawingPicture dot = OverlayDrawing::Render(std::vector{DrawingStroke(InkColor::Red, 2, {{101, 101}})});
  ASSERT_TRUE(dot.HasPicture);
  EXPECT_EQ(dot.Place, (PixelRect{98, 98, 16, 16}));
  EXPECT_EQ(dot.Pixels.Width(), 16);
  EXPECT_EQ(dot.Pixels.Height(), 16);
}

TEST(OverlayDrawingTest, OnePointPaintsARoundDotOfThePensDiameter) {
  const DrawingPicture dot = OverlayDrawing::Render(std::vector{DrawingStroke(InkColor::Green, 10, {{100, 100}})});
  ASSERT_TRUE(dot.HasPicture);
  EXPECT_EQ(DrawingPixelAt(dot, 100, 100), DrawingInkOf(InkColor::Green));
  int across = 0, down = 0, covered = 0;
  for (int i = 80; i < 120; ++i) {
    across += DrawingPixelAt(dot, i, 100)[3] >= 128;
    down += DrawingPixelAt(dot, 100, i)[3] >= 128;
    for (int j = 80; j < 120; ++j) covered += DrawingPixelAt(dot, i, j)[3] >= 128;
  }
  EXPECT_EQ(across, 10);
  EXPECT_EQ(down, 10);
  // A disc of radius 5 covers about 78.5 pixels.
  EXPECT_NEAR(covered, 78.5, 6);
  EXPECT_EQ(DrawingPixelAt(dot, 100, 107)[3], 0);
  EXPECT_EQ(DrawingPixelAt(dot, 93, 100)[3], 0);
}

TEST(OverlayDrawingTest, AStrokePartlyOffTheFrameIsCutAtItsEdge) {
  const DrawingPicture cut =
      OverlayDrawing::Render(std::vector{DrawingStroke(InkColor::Blue, 10, {{-50, 1075}, {50, 1075}})});
  ASSERT_TRUE(cut.HasPicture);
  EXPECT_EQ(cut.Place.X, 0);
  EXPECT_EQ(cut.Place.Width, 56);
  EXPECT_EQ(cut.Place.Y + cut.Place.Height, 1080);
  EXPECT_EQ(DrawingPixelAt(cut, 0, 1075), DrawingInkOf(InkColor::Blue));
  EXPECT_EQ(DrawingPixelAt(cut, 0, 1079), DrawingInkOf(InkColor::Blue));
}

TEST(OverlayDrawingTest, StrokesWhollyOffTheFrameOrWithoutPointsGiveNoPicture) {
  const std::vector<std::vector<DrawStroke>> cases = {
      {},
      {DrawingStroke(InkColor::Red, 6, {})},
      {DrawingStroke(InkColor::Red, 6, {{-100, -100}, {-40, -30}})},
      {DrawingStroke(InkColor::Red, 6, {{2000, 500}}), DrawingStroke(InkColor::Red, 20, {{2100, 900}})},
  };
  for (const std::vector<DrawStroke>& strokes : cases) {
    const DrawingPicture picture = OverlayDrawing::Render(strokes);
    EXPECT_FALSE(picture.HasPicture) << strokes.size();
    EXPECT_EQ(picture.Place, PixelRect{});
    EXPECT_EQ(picture.Pixels.Width(), 0);
  }
}

TEST(OverlayDrawingTest, AtACrossingTheLaterStrokesColourWins) {
  const DrawingPicture crossing =
      OverlayDrawing::Render(std::vector{DrawingStroke(InkColor::Red, 10, {{100, 200}, {300, 200}}),
                                         DrawingStroke(InkColor::Blue, 10, {{200.3f, 100}, {200.3f, 300}})});
  EXPECT_EQ(DrawingPixelAt(crossing, 200, 200), DrawingInkOf(InkColor::Blue));
  EXPECT_EQ(DrawingPixelAt(crossing, 150, 200), DrawingInkOf(InkColor::Red));
  // At the soft edge of the blue stroke the red shows through, blended.
  const std::array<int, 4> edge = DrawingPixelAt(crossing, 205, 200);
  EXPECT_EQ(edge[3], 255);
  EXPECT_GT(edge[2], 0);
  EXPECT_GT(edge[0], DrawingInkOf(InkColor::Red)[0]);
}

TEST(OverlayDrawingTest, ASharpCornerIsNoDarkerThanEitherOfItsSegments) {
  const InkPoint a{100, 100}, corner{200, 110}, b{100, 120};
  const DrawingPicture joined = OverlayDrawing::Render(std::vector{DrawingStroke(InkColor::Black, 12, {a, corner, b})});
  const DrawingPicture first = OverlayDrawing::Render(std::vector{DrawingStroke(InkColor::Black, 12, {a, corner})});
  const DrawingPicture second = OverlayDrawing::Render(std::vector{DrawingStroke(InkColor::Black, 12, {corner, b})});
  int partial = 0;
  for (int y = 85; y < 135; ++y) {
    for (int x = 90; x < 215; ++x) {
      const int alpha = DrawingPixelAt(joined, x, y)[3];
      ASSERT_EQ(alpha, std::max(DrawingPixelAt(first, x, y)[3], DrawingPixelAt(second, x, y)[3])) << x << "," << y;
      partial += alpha > 0 && alpha < 255;
    }
  }
  EXPECT_GT(partial, 0);
}

TEST(OverlayDrawingTest, TheEraserHitsAStrokeItSweptOverBetweenTwoSamples) {
  const DrawStroke dot = DrawingStroke(InkColor::Red, 4, {{500, 500}});
  EXPECT_TRUE(OverlayDrawing::Touches(dot, std::vector<InkPoint>{{300, 505}, {700, 505}}, 12));
  EXPECT_FALSE(OverlayDrawing::Touches(dot, std::vector<InkPoint>{{300, 600}, {700, 600}}, 12));
  EXPECT_FALSE(OverlayDrawing::Touches(dot, std::vector<InkPoint>{}, 12));
  EXPECT_TRUE(OverlayDrawing::Touches(dot, std::vector<InkPoint>{{508, 508}}, 12));
  EXPECT_FALSE(OverlayDrawing::Touches(DrawingStroke(InkColor::Red, 4, {}), std::vector<InkPoint>{{500, 500}}, 12));
  // Just beyond the reach: half the pen and the radius.
  EXPECT_TRUE(OverlayDrawing::Touches(dot, InkPoint{514, 500}, 12));
  EXPECT_FALSE(OverlayDrawing::Touches(dot, InkPoint{514.5f, 500}, 12));
}

TEST(OverlayDrawingTest, RebaseMapsStrokesOntoTheNewRectangleAndScalesTheirWidth) {
  const std::vector<DrawStroke> strokes = {DrawingStroke(InkColor::Pink, 6, {{100, 100}, {150, 125}})};
  const std::vector<DrawStroke> rebased =
      OverlayDrawing::Rebase(strokes, PixelRect{100, 100, 100, 50}, PixelRect{10, 20, 400, 50});
  ASSERT_EQ(rebased.size(), 1u);
  EXPECT_EQ(rebased[0].Color, InkColor::Pink);
  EXPECT_FLOAT_EQ(rebased[0].Width, 12);
  EXPECT_EQ(*rebased[0].Points, (std::vector<InkPoint>{{10, 20}, {210, 45}}));

  for (const PixelRect& from : {PixelRect{10, 20, 400, 50}, PixelRect{0, 0, 0, 50}, PixelRect{0, 0, 50, -1}}) {
    const std::vector<DrawStroke> same = OverlayDrawing::Rebase(strokes, from, PixelRect{10, 20, 400, 50});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0], strokes[0]) << from.ToString();
  }
}

TEST(OverlayDrawingTest, StrokesAreEqualWhenTheyShareTheirPoints) {
  const DrawStroke stroke = DrawingStroke(InkColor::Red, std::numeric_limits<float>::quiet_NaN(), {{1, 2}});
  DrawStroke copy = stroke;
  EXPECT_EQ(copy, stroke);
  copy.Points = std::make_shared<const std::vector<InkPoint>>(*stroke.Points);
  EXPECT_NE(copy, stroke);
}

}  // namespace
}  // namespace pelmorant
