#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kStrokesSecond = 10'000'000;

// An ink in `mode` that holds a stroke drawn in it; from Off the stroke is drawn with the held
// fading-draw key, which was then released at 1 s.
ScreenInk InkWithStrokeIn(ScreenInkMode mode) {
  ScreenInk ink;
  if (mode == ScreenInkMode::Whiteboard) {
    ink.ToggleWhiteboard(1920, 1080, 70);
  } else if (mode == ScreenInkMode::Draw) {
    ink.ToggleDraw();
  } else {
    ink.SetHolding(true, 0);
  }
  EXPECT_TRUE(ink.BeginStroke({960, 540}, InkColor::Blue, 4));
  ink.ExtendStroke({970, 545});
  if (mode == ScreenInkMode::Off) {
    ink.SetHolding(false, kStrokesSecond);
  } else {
    EXPECT_TRUE(ink.BeginText({900, 500}, InkColor::Red, 20));
    ink.Type(U'a');
  }
  return ink;
}

TEST(ScreenInkStrokesTest, ModeSwitchesClearWhatTheyLeaveAndKeepHeldKeyStrokes) {
  const InkRect board = ScreenInk::BoardRect(1920, 1080, 70);
  const struct {
    std::string Name;
    ScreenInkMode From;
    bool Whiteboard;  // ToggleWhiteboard, else ToggleDraw
    ScreenInkMode Expected;
    bool HasBoard;
    std::size_t StrokesKept;
  } cases[] = {
      {"Off, draw: the held-key stroke stays", ScreenInkMode::Off, false, ScreenInkMode::Draw, false, 1},
      {"Draw, draw: off and cleared", ScreenInkMode::Draw, false, ScreenInkMode::Off, false, 0},
      {"Whiteboard, draw: cleared, board dropped", ScreenInkMode::Whiteboard, false, ScreenInkMode::Draw, false, 0},
      {"Off, whiteboard: the held-key stroke stays", ScreenInkMode::Off, true, ScreenInkMode::Whiteboard, true, 1},
      {"Draw, whiteboard: cleared", ScreenInkMode::Draw, true, ScreenInkMode::Whiteboard, true, 0},
      {"Whiteboard, whiteboard: off, board dropped", ScreenInkMode::Whiteboard, true, ScreenInkMode::Off, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenInk ink = InkWithStrokeIn(c.From);
    if (c.Whiteboard) {
      ink.ToggleWhiteboard(1920, 1080, 70);
    } else {
      ink.ToggleDraw();
    }
    EXPECT_EQ(ink.Mode, c.Expected);
    EXPECT_EQ(ink.Board, c.HasBoard ? std::optional<InkRect>(board) : std::nullopt);
    EXPECT_EQ(ink.Strokes.size(), c.StrokesKept);
    if (c.From != ScreenInkMode::Off) {
      EXPECT_TRUE(ink.Texts.empty());
      EXPECT_EQ(ink.CurrentText, nullptr);
      EXPECT_EQ(ink.CurrentStroke, nullptr);
    }
  }
}

TEST(ScreenInkStrokesTest, ClearKeepsNotesGuestMarksModeAndBoard) {
  ScreenInk ink = InkWithStrokeIn(ScreenInkMode::Whiteboard);
  ink.Notes.push_back({{5, 5}, "No text found there", TimeSpan(0)});
  ink.FadingGuestStrokes.push_back({GuestStroke{}, TimeSpan(0)});
  auto wave = std::make_shared<const ClickWave>();
  ink.Waves.push_back(wave);
  ink.GuestWaves.insert(wave);
  ink.MovingText = ink.Texts.front();
  ink.Choosing = true;
  ink.PressSelection({1, 1});
  const auto board = ink.Board;

  ink.Clear();
  EXPECT_TRUE(ink.Strokes.empty());
  EXPECT_TRUE(ink.Waves.empty());
  EXPECT_TRUE(ink.GuestWaves.empty());
  EXPECT_TRUE(ink.Texts.empty());
  EXPECT_EQ(ink.CurrentStroke, nullptr);
  EXPECT_EQ(ink.CurrentText, nullptr);
  EXPECT_EQ(ink.MovingText, nullptr);
  EXPECT_FALSE(ink.Choosing);
  EXPECT_FALSE(ink.SelectionActive);
  EXPECT_EQ(ink.Notes.size(), 1u);
  EXPECT_EQ(ink.FadingGuestStrokes.size(), 1u);
  EXPECT_EQ(ink.Mode, ScreenInkMode::Whiteboard);
  EXPECT_EQ(ink.Board, board);
}

TEST(ScreenInkStrokesTest, BeginStrokeNeedsTheMouseAndThePointOnTheBoard) {
  const struct {
    std::string Name;
    ScreenInkMode Mode;
    bool Holding, Choosing, Fade;
    InkPoint Point;
    bool Begins, Fading;
  } cases[] = {
      {"off, nothing held", ScreenInkMode::Off, false, false, true, {10, 10}, false, false},
      {"off, key held: always fades", ScreenInkMode::Off, true, false, false, {10, 10}, true, true},
      {"off, choosing", ScreenInkMode::Off, false, true, false, {10, 10}, true, true},
      {"draw, fade off", ScreenInkMode::Draw, false, false, false, {10, 10}, true, false},
      {"draw, fade on", ScreenInkMode::Draw, false, false, true, {10, 10}, true, true},
      {"whiteboard, off the board", ScreenInkMode::Whiteboard, false, false, false, {10, 10}, false, false},
      {"whiteboard, on its corner", ScreenInkMode::Whiteboard, false, false, false, {100, 100}, true, false},
      {"whiteboard, on its far edge", ScreenInkMode::Whiteboard, false, false, true, {300, 200}, true, true},
      {"whiteboard, just past it", ScreenInkMode::Whiteboard, false, false, false, {300.01f, 200}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenInk ink;
    ink.Switch(c.Mode, InkRect{100, 100, 200, 100});
    ink.Holding = c.Holding;
    ink.Choosing = c.Choosing;
    ink.Fade = c.Fade;
    EXPECT_EQ(ink.BeginStroke(c.Point, InkColor::Green, 6), c.Begins);
    ASSERT_EQ(ink.Strokes.size(), c.Begins ? 1u : 0u);
    if (!c.Begins) {
      EXPECT_EQ(ink.CurrentStroke, nullptr);
      continue;
    }
    const InkStroke& stroke = *ink.Strokes.front();
    EXPECT_EQ(ink.CurrentStroke, ink.Strokes.front());
    EXPECT_EQ(stroke.Points(), (std::vector<InkPoint>{c.Point}));
    EXPECT_EQ(stroke.Color(), InkColor::Green);
    EXPECT_EQ(stroke.Width(), 6);
    EXPECT_EQ(stroke.Fading(), c.Fading);
    EXPECT_FALSE(stroke.EndedAt());
  }
}

TEST(ScreenInkStrokesTest, BeginStrokeForgetsTheStrokeInProgressWithoutEndingIt) {
  ScreenInk ink;
  ink.ToggleDraw();
  ASSERT_TRUE(ink.BeginStroke({1, 1}, InkColor::Red, 2));
  const auto first = ink.CurrentStroke;
  ASSERT_TRUE(ink.BeginStroke({2, 2}, InkColor::Red, 2));
  const auto second = ink.CurrentStroke;
  EXPECT_NE(second, first);
  EXPECT_EQ(ink.Strokes.size(), 2u);
  EXPECT_FALSE(first->EndedAt());

  ink.Mode = ScreenInkMode::Off;
  EXPECT_FALSE(ink.BeginStroke({3, 3}, InkColor::Red, 2));
  EXPECT_EQ(ink.CurrentStroke, nullptr);
  EXPECT_FALSE(second->EndedAt());
  EXPECT_EQ(ink.Strokes.size(), 2u);
}

TEST(ScreenInkStrokesTest, ExtendStrokeClampsOntoTheBoardAndDropsRepeatedPoints) {
  ScreenInk ink;
  ink.ToggleDraw();
  ASSERT_TRUE(ink.BeginStroke({1, 1}, InkColor::Red, 2));
  for (const InkPoint point : {InkPoint{1, 1}, InkPoint{2, 2}, InkPoint{2, 2}, InkPoint{1, 1}}) ink.ExtendStroke(point);
  EXPECT_EQ(ink.CurrentStroke->Points(), (std::vector<InkPoint>{{1, 1}, {2, 2}, {1, 1}}));

  ScreenInk board;
  board.Switch(ScreenInkMode::Whiteboard, InkRect{100, 100, 200, 100});
  ASSERT_TRUE(board.BeginStroke({150, 150}, InkColor::Red, 2));
  board.ExtendStroke({500, 50});
  board.ExtendStroke({-5, 150});
  board.ExtendStroke({99, 150});  // clamped onto the point before: dropped
  board.ExtendStroke({120, 400});
  EXPECT_EQ(board.CurrentStroke->Points(), (std::vector<InkPoint>{{150, 150}, {300, 100}, {100, 150}, {120, 200}}));

  ScreenInk without;
  without.ToggleDraw();
  without.ExtendStroke({3, 3});
  EXPECT_TRUE(without.Strokes.empty());
}

TEST(ScreenInkStrokesTest, AStrokeThatNeverMovesKeepsItsOnePoint) {
  ScreenInk ink;
  ink.ToggleDraw();
  ASSERT_TRUE(ink.BeginStroke({7, 8}, InkColor::Red, 2));
  ink.ExtendStroke({7, 8});
  ink.EndStroke(5);
  ASSERT_EQ(ink.Strokes.size(), 1u);
  EXPECT_EQ(ink.Strokes.front()->Points(), (std::vector<InkPoint>{{7, 8}}));
  EXPECT_EQ(ink.Strokes.front()->EndedAt(), TimeSpan(5));
  EXPECT_EQ(ink.CurrentStroke, nullptr);
}

TEST(ScreenInkStrokesTest, AFadingStrokeStaysOpaqueThenFadesInItsLastHalfSecond) {
  ScreenInk ink;
  ink.SetHolding(true, 0);
  ASSERT_TRUE(ink.BeginStroke({1, 1}, InkColor::Red, 2));
  const auto stroke = ink.CurrentStroke;
  EXPECT_EQ(ink.Alpha(*stroke, 1'000 * kStrokesSecond), 1) << "not ended yet";
  ink.SetHolding(false, 10 * kStrokesSecond);
  EXPECT_EQ(stroke->EndedAt(), TimeSpan(10 * kStrokesSecond));
  ASSERT_EQ(ink.FadeTime, TimeSpan(4 * kStrokesSecond));

  const struct {
    std::int64_t Now;
    float Alpha;
  } cases[] = {{10 * kStrokesSecond, 1},         {135 * kStrokesSecond / 10, 1}, {1375 * kStrokesSecond / 100, 0.5f},
               {14 * kStrokesSecond - 1, 2e-7f}, {14 * kStrokesSecond, 0},       {20 * kStrokesSecond, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ink.Alpha(*stroke, c.Now), c.Alpha) << c.Now;

  EXPECT_FALSE(ink.Prune(14 * kStrokesSecond - 1));
  EXPECT_EQ(ink.Strokes.size(), 1u);
  EXPECT_TRUE(ink.Prune(14 * kStrokesSecond));
  EXPECT_TRUE(ink.Strokes.empty());
}

TEST(ScreenInkStrokesTest, StrokesThatDoNotFadeStayOpaque) {
  ScreenInk ink;
  ink.ToggleDraw();
  ASSERT_TRUE(ink.BeginStroke({1, 1}, InkColor::Red, 2));
  ink.EndStroke(0);
  EXPECT_EQ(ink.Alpha(*ink.Strokes.front(), 1'000 * kStrokesSecond), 1);
  EXPECT_FALSE(ink.Prune(1'000 * kStrokesSecond));
  EXPECT_FALSE(ink.NeedsAnimation(0));
}

TEST(ScreenInkStrokesTest, ReleasingTheKeyEndsTheStrokeOnlyWhileOff) {
  ScreenInk drawing;
  drawing.ToggleDraw();
  drawing.SetHolding(true, 0);
  ASSERT_TRUE(drawing.BeginStroke({1, 1}, InkColor::Red, 2));
  drawing.SetHolding(false, 3);
  EXPECT_NE(drawing.CurrentStroke, nullptr);

  ScreenInk off;
  off.SetHolding(false, 1);  // unchanged: nothing
  off.SetHolding(true, 2);
  ASSERT_TRUE(off.BeginStroke({1, 1}, InkColor::Red, 2));
  off.SetHolding(true, 3);  // unchanged: nothing
  EXPECT_NE(off.CurrentStroke, nullptr);
  off.SetHolding(false, 4);
  EXPECT_EQ(off.CurrentStroke, nullptr);
  EXPECT_EQ(off.Strokes.front()->EndedAt(), TimeSpan(4));
}

TEST(ScreenInkStrokesTest, EraseReachesRadiusPlusHalfTheWidthAndSparesWhatIsInProgress) {
  const struct {
    std::string Name;
    InkPoint Point;
    bool Erased;
  } cases[] = {
      {"on the line", {50, 0}, true},
      {"radius + width / 2 away", {50, 12}, true},
      {"just beyond", {50, 12.01f}, false},
      {"past the end, diagonally within", {106, 8}, true},
      {"past the end, beyond", {109, 9}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenInk ink;
    ink.ToggleDraw();
    ASSERT_TRUE(ink.BeginStroke({0, 0}, InkColor::Red, 4));
    ink.ExtendStroke({100, 0});
    ink.EndStroke(0);
    EXPECT_EQ(ink.Erase(c.Point, 10), c.Erased);
    EXPECT_EQ(ink.Strokes.size(), c.Erased ? 0u : 1u);
  }

  ScreenInk ink;
  ink.ToggleDraw();
  ASSERT_TRUE(ink.BeginStroke({0, 0}, InkColor::Red, 4));
  ink.EndStroke(0);
  ASSERT_TRUE(ink.BeginStroke({0, 1}, InkColor::Red, 4));
  ASSERT_TRUE(ink.BeginText({0, 0}, InkColor::Red, 10));
  ink.Type(U'a');
  ink.EndText();
  ASSERT_TRUE(ink.BeginText({0, 5}, InkColor::Red, 10));
  EXPECT_TRUE(ink.Erase({0, 0}, 10));
  ASSERT_EQ(ink.Strokes.size(), 1u);
  EXPECT_EQ(ink.Strokes.front(), ink.CurrentStroke);
  ASSERT_EQ(ink.Texts.size(), 1u);
  EXPECT_EQ(ink.Texts.front(), ink.CurrentText);
  EXPECT_FALSE(ink.Erase({0, 0}, 10));
}

TEST(ScreenInkStrokesTest, EraseTakesTextsWhoseBoxGrownByTheRadiusHoldsThePoint) {
  const struct {
    InkPoint Point;
    bool Erased;
  } cases[] = {{{5, 5}, true}, {{-10, -10}, true}, {{-10.01f, 0}, false}, {{16, 23}, true}, {{16, 23.01f}, false}};
  for (const auto& c : cases) {
    ScreenInk ink;
    ink.ToggleDraw();
    ASSERT_TRUE(ink.BeginText({0, 0}, InkColor::Red, 10));
    ink.Type(U'a');  // an estimated box of 6 by 13
    ink.EndText();
    EXPECT_EQ(ink.Erase(c.Point, 10), c.Erased) << c.Point;
  }
}

TEST(ScreenInkStrokesTest, DistanceToSegmentsAndPolylines) {
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<InkPoint> Points;
    InkPoint Point;
    float Expected;
  } cases[] = {
      {{}, {0, 0}, infinity},
      {{{3, 4}}, {0, 0}, 5},
      {{{0, 0}, {10, 0}}, {5, 3}, 3},
      {{{0, 0}, {10, 0}}, {-3, 4}, 5},
      {{{0, 0}, {10, 0}}, {13, -4}, 5},
      {{{2, 2}, {2, 2}}, {2, 5}, 3},
      {{{0, 0}, {10, 0}, {10, 10}}, {12, 5}, 2},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {5, 8}, 2},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ScreenInk::Distance(c.Points, c.Point), c.Expected) << c.Point;
  EXPECT_FLOAT_EQ(ScreenInk::Distance(InkPoint{0, 0}, InkPoint{0, 10}, InkPoint{4, 5}), 4);
}

TEST(ScreenInkStrokesTest, CatchesMouseAndIsVisible) {
  ScreenInk ink;
  EXPECT_FALSE(ink.CatchesMouse());
  EXPECT_FALSE(ink.IsVisible());
  ink.Holding = true;
  EXPECT_TRUE(ink.CatchesMouse());
  EXPECT_TRUE(ink.IsVisible());
  ink.Holding = false;
  ink.Choosing = true;
  EXPECT_TRUE(ink.CatchesMouse());
  ink.Choosing = false;
  ink.Mode = ScreenInkMode::Draw;
  EXPECT_TRUE(ink.CatchesMouse());
  ink.Mode = ScreenInkMode::Off;

  ink.Notes.push_back({});
  EXPECT_TRUE(ink.IsVisible());
  ink.Notes.clear();
  ink.FadingGuestStrokes.push_back({GuestStroke{}, TimeSpan(0)});
  EXPECT_TRUE(ink.IsVisible());
  ink.PlaceGuestTarget(std::nullopt);
  EXPECT_FALSE(ink.IsVisible()) << "guest marks count only while shown";
  ink.FadingGuestStrokes.clear();
  ink.PlaceGuestTarget(InkRect{0, 0, 10, 10});
  ink.GuestPointers = std::make_shared<const std::vector<GuestPointer>>(std::vector<GuestPointer>{GuestPointer{}});
  EXPECT_TRUE(ink.IsVisible());
}

}  // namespace
}  // namespace pelmorant
