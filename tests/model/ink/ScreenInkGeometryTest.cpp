/*
 * Checks the pure geometry of ScreenInk: which areas let clicks through, where holes and the board
 * lie, and how points and rectangles convert between coordinate systems. The functions are static,
 * so inputs go straight in and no ink object or call order is involved. Rectangles are a corner
 * with a width and a height, and a missing optional stands for an unknown or empty area. Results
 * are compared exactly except for the board, whose percentages do not all come out as exact
 * floats.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

using OptionalRect = std::optional<InkRect>;

// Compares within a few units of float rounding, because a value such as 70 percent of 1366,
// 956.2, has no exact float form.
void ExpectRectNear(const InkRect& actual, const InkRect& expected) {
  EXPECT_FLOAT_EQ(actual.X, expected.X);
  EXPECT_FLOAT_EQ(actual.Y, expected.Y);
  EXPECT_FLOAT_EQ(actual.Width, expected.Width);
  EXPECT_FLOAT_EQ(actual.Height, expected.Height);
}

// The result is the hole cut to the surface, then the strips outside the work area (top, bottom,
// left, right), then the edges, two units thick. For a work area of {10, 20, 1900, 1040} the right
// strip starts at 10 + 1900 = 1910 and the bottom one at 20 + 1040 = 1060. Strips span the full
// side, so they overlap in the corners. With an unknown work area the whole surface is the single
// entry, and hole and edges add nothing.
TEST(ScreenInkGeometryTest, ClickThroughAreas) {
  const InkRect whole{0, 0, 1920, 1080};
  const struct {
    std::string Name;
    std::int32_t Width, Height;
    bool Catches;
    OptionalRect Hole, WorkArea;
    // Flags that may be combined; the edges come out as left, top, right, bottom.
    InkEdges Edges;
    std::vector<InkRect> Expected;
  } cases[] = {
      {"not catching, even with a hole", 1920, 1080, false, InkRect{0, 0, 10, 10}, whole, InkEdges::Left, {}},
      {"no width", 0, 1080, true, std::nullopt, whole, InkEdges::None, {}},
      {"no height", 1920, -1, true, std::nullopt, whole, InkEdges::None, {}},
      {"unknown work area: all of it", 1920, 1080, true, InkRect{0, 0, 10, 10}, std::nullopt, InkEdges::Top, {whole}},
      {"work area the whole surface", 1920, 1080, true, std::nullopt, whole, InkEdges::None, {}},
      {"work area beyond the surface",
       1920,
       1080,
       true,
       std::nullopt,
       InkRect{-100, -100, 5000, 5000},
       InkEdges::None,
       {}},
      {"work area inset on each side",
       1920,
       1080,
       true,
       std::nullopt,
       InkRect{10, 20, 1900, 1040},
       InkEdges::None,
       {{0, 0, 1920, 20}, {0, 1060, 1920, 20}, {0, 0, 10, 1080}, {1910, 0, 10, 1080}}},
      {"left edge", 1920, 1080, true, std::nullopt, whole, InkEdges::Left, {{0, 0, 2, 1080}}},
      {"top edge", 1920, 1080, true, std::nullopt, whole, InkEdges::Top, {{0, 0, 1920, 2}}},
      {"right edge", 1920, 1080, true, std::nullopt, whole, InkEdges::Right, {{1918, 0, 2, 1080}}},
      {"bottom edge", 1920, 1080, true, std::nullopt, whole, InkEdges::Bottom, {{0, 1078, 1920, 2}}},
      {"in order: hole, strips, edges",
       1920,
       1080,
       true,
       InkRect{1900, 1000, 100, 100},
       InkRect{0, 0, 1920, 1040},
       InkEdges::Bottom | InkEdges::Right | InkEdges::Top | InkEdges::Left,
       {{1900, 1000, 20, 80},
        {0, 1040, 1920, 40},
        {0, 0, 2, 1080},
        {0, 0, 1920, 2},
        {1918, 0, 2, 1080},
        {0, 1078, 1920, 2}}},
      {"a hole off the surface is left out", 1920, 1080, true, InkRect{2000, 0, 100, 100}, whole, InkEdges::None, {}},
  };
  for (const auto& c : cases) {
    // Vector equality makes the order and the number of areas part of what is checked.
    EXPECT_EQ(ScreenInk::ClickThroughAreas(c.Width, c.Height, c.Catches, c.Hole, c.WorkArea, c.Edges), c.Expected)
        << c.Name;
  }
}

// The hole is cut to the surface: {90, -5, 20, 20} on 100 by 100 keeps x 90 to 100 and y 0 to 15.
// One that starts at x 100 only touches the border and gives nothing.
TEST(ScreenInkGeometryTest, ClickThrough) {
  EXPECT_EQ(ScreenInk::ClickThrough(100, 100, false, InkRect{0, 0, 10, 10}), std::nullopt);
  EXPECT_EQ(ScreenInk::ClickThrough(100, 100, true, std::nullopt), std::nullopt);
  EXPECT_EQ(ScreenInk::ClickThrough(100, 100, true, InkRect{90, -5, 20, 20}), (InkRect{90, 0, 10, 15}));
  EXPECT_EQ(ScreenInk::ClickThrough(100, 100, true, InkRect{100, 0, 20, 20}), std::nullopt);
}

// A hole partly under the board would be left with an odd shape, so the result is the largest full
// rectangle above, below, left or right of the board. With a hole of 400 by 300 and a board from
// (100, 100), above has 400 * 100 = 40,000 and left 100 * 300 = 30,000, so above wins. In the tie
// all four have 30,000 and above comes first. A board that only touches the hole takes nothing
// from it.
TEST(ScreenInkGeometryTest, PresentHole) {
  const struct {
    std::string Name;
    OptionalRect Hole, Board;
    bool Choosing;
    OptionalRect Expected;
  } cases[] = {
      {"while choosing", InkRect{0, 0, 100, 100}, std::nullopt, true, std::nullopt},
      {"no hole", std::nullopt, std::nullopt, false, std::nullopt},
      {"a hole of no width", InkRect{0, 0, 0, 100}, std::nullopt, false, std::nullopt},
      {"a hole of no height", InkRect{0, 0, 100, 0}, std::nullopt, false, std::nullopt},
      {"no board", InkRect{0, 0, 100, 100}, std::nullopt, false, InkRect{0, 0, 100, 100}},
      {"apart from the board", InkRect{0, 0, 100, 100}, InkRect{100, 0, 50, 50}, false, InkRect{0, 0, 100, 100}},
      {"wholly inside the board", InkRect{200, 200, 100, 100}, InkRect{100, 100, 1000, 1000}, false, std::nullopt},
      {"above is largest", InkRect{0, 0, 400, 300}, InkRect{100, 100, 1000, 1000}, false, InkRect{0, 0, 400, 100}},
      {"below is largest", InkRect{0, 0, 400, 300}, InkRect{100, -100, 1000, 150}, false, InkRect{0, 50, 400, 250}},
      {"left is largest", InkRect{0, 0, 300, 100}, InkRect{200, -50, 500, 500}, false, InkRect{0, 0, 200, 100}},
      {"right is largest", InkRect{0, 0, 300, 100}, InkRect{-50, -50, 100, 500}, false, InkRect{50, 0, 250, 100}},
      {"the first of equal areas", InkRect{0, 0, 300, 300}, InkRect{100, 100, 100, 100}, false,
       InkRect{0, 0, 300, 100}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenInk::PresentHole(c.Hole, c.Board, c.Choosing), c.Expected) << c.Name;
}

// The board is centred and takes the given percent of both sides: at 95, 1920 gives 1824 with 48
// on either side. A percent of 100 gives the same board as 95, and 10 the same as 40.
TEST(ScreenInkGeometryTest, BoardRect) {
  const struct {
    std::int32_t Width, Height, Percent;
    InkRect Expected;
  } cases[] = {
      {1920, 1080, 100, {48, 27, 1824, 1026}}, {1920, 1080, 95, {48, 27, 1824, 1026}},
      {1920, 1080, 10, {576, 324, 768, 432}},  {1920, 1080, 40, {576, 324, 768, 432}},
      {1920, 1080, 70, {288, 162, 1344, 756}}, {1366, 768, 70, {204.9f, 115.2f, 956.2f, 537.6f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    ExpectRectNear(ScreenInk::BoardRect(c.Width, c.Height, c.Percent), c.Expected);
  }
  // The product of a side and the percent does not overflow.
  EXPECT_GT(ScreenInk::BoardRect(std::numeric_limits<std::int32_t>::max(), 100, 95).Width, 2e9f);
}

// The hole is the part of the panel inside the window: x runs from 700 to the window's right side
// at 900, so the width is 200, not 400. It exists only while the window is visible, not minimised
// and in front.
TEST(ScreenInkGeometryTest, MainWindowHole) {
  const InkRect window{100, 100, 800, 600};
  const InkRect panel{700, 150, 400, 300};
  const InkRect hole{700, 150, 200, 300};
  const struct {
    std::string Name;
    OptionalRect Window, Panel;
    bool Visible, Minimised;
    // Zero means no window, so two zeros do not count as the main window being in front, although
    // they are equal.
    std::uint64_t ForegroundRoot, MainWindow;
    OptionalRect Expected;
  } cases[] = {
      {"shown in front", window, panel, true, false, 42, 42, hole},
      {"no main window", window, panel, true, false, 0, 0, std::nullopt},
      {"hidden", window, panel, false, false, 42, 42, std::nullopt},
      {"minimised", window, panel, true, true, 42, 42, std::nullopt},
      {"another window in front", window, panel, true, false, 7, 42, std::nullopt},
      {"window rectangle unknown", std::nullopt, panel, true, false, 42, 42, std::nullopt},
      {"no panel", window, std::nullopt, true, false, 42, 42, std::nullopt},
      {"panel outside the window", window, InkRect{0, 0, 50, 50}, true, false, 42, 42, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenInk::MainWindowHole(c.Window, c.Panel, c.Visible, c.Minimised, c.ForegroundRoot, c.MainWindow),
              c.Expected)
        << c.Name;
  }
}

// Within is the overlap and Around the smallest rectangle holding both. With one side missing,
// Within has no result while Around returns the other side. Rectangles that share just an edge
// have no overlap.
TEST(ScreenInkGeometryTest, WithinAndAround) {
  const struct {
    OptionalRect A, B, Within, Around;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {InkRect{0, 0, 10, 10}, std::nullopt, std::nullopt, InkRect{0, 0, 10, 10}},
      {std::nullopt, InkRect{1, 2, 3, 4}, std::nullopt, InkRect{1, 2, 3, 4}},
      {InkRect{0, 0, 10, 10}, InkRect{5, 5, 10, 10}, InkRect{5, 5, 5, 5}, InkRect{0, 0, 15, 15}},
      {InkRect{0, 0, 10, 10}, InkRect{2, 3, 4, 5}, InkRect{2, 3, 4, 5}, InkRect{0, 0, 10, 10}},
      {InkRect{0, 0, 10, 10}, InkRect{10, 0, 10, 10}, std::nullopt, InkRect{0, 0, 20, 10}},
      {InkRect{0, 0, 10, 10}, InkRect{0, 10, 10, 10}, std::nullopt, InkRect{0, 0, 10, 20}},
      {InkRect{0, 0, 10, 10}, InkRect{20, 30, 5, 5}, std::nullopt, InkRect{0, 0, 25, 35}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.A) + " " + ::testing::PrintToString(c.B));
    EXPECT_EQ(ScreenInk::Within(c.A, c.B), c.Within);
    // Both functions must give the same answer with their arguments swapped.
    EXPECT_EQ(ScreenInk::Within(c.B, c.A), c.Within);
    EXPECT_EQ(ScreenInk::Around(c.A, c.B), c.Around);
    EXPECT_EQ(ScreenInk::Around(c.B, c.A), c.Around);
  }
}

// Span takes two opposite corners in any order, so a drag up or to the left still has a width and
// height that are not negative.
TEST(ScreenInkGeometryTest, SpanToSurfaceAndClientToSurface) {
  EXPECT_EQ(ScreenInk::Span({10, 40}, {4, 50}), (InkRect{4, 40, 6, 10}));
  EXPECT_EQ(ScreenInk::Span({3, 3}, {3, 3}), (InkRect{3, 3, 0, 0}));
  // The point is a fraction of the target: x is 100 + 0.5 * 400 = 300 and y is 50 + 0.25 * 200 =
  // 100.
  EXPECT_EQ(ScreenInk::ToSurface({0.5f, 0.25f}, {100, 50, 400, 200}), (InkPoint{300, 100}));
  EXPECT_EQ(ScreenInk::ToSurface({0, 1}, {100, 50, 400, 200}), (InkPoint{100, 250}));
  // Scaling comes first, then the client origin is added and the surface origin taken away: 10 *
  // 1.5 + 100 - 1920 = -1805. Width and height are only scaled.
  EXPECT_EQ(ScreenInk::ClientToSurface({10, 20, 30, 40}, 1.5, 100, 200, 1920, 0), (InkRect{-1805, 230, 45, 60}));
  EXPECT_EQ(ScreenInk::ClientToSurface({10, 20, 30, 40}, 1, 0, 0, 0, 0), (InkRect{10, 20, 30, 40}));
}

// One whiteboard decides the result wherever it stands in the list, then one screen that draws; an
// empty list counts as off.
TEST(ScreenInkGeometryTest, CombinedPrefersWhiteboardThenDraw) {
  using enum ScreenInkMode;
  const struct {
    std::vector<ScreenInkMode> Modes;
    ScreenInkMode Expected;
  } cases[] = {
      {{}, Off},
      {{Off, Off}, Off},
      {{Off, Draw}, Draw},
      {{Draw, Off}, Draw},
      {{Draw, Whiteboard}, Whiteboard},
      {{Off, Whiteboard, Draw}, Whiteboard},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenInk::Combined(c.Modes), c.Expected);
}

}  // namespace
}  // namespace pelmorant
