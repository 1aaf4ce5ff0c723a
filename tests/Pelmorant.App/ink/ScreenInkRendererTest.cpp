// Frames of Screen Ink's renderer into plain pictures: a frame drawn move by move in damaged
// areas equals a whole frame, and the whiteboard, texts with their caret, the guests' marks,
// notes, pointers and click waves at the scales 1 and 1.5, and the guests' marks of a shared
// window over two monitors as each monitor's window draws them.
#include "Pelmorant.App/ink/ScreenInkRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"

namespace pelmorant {
namespace {

constexpr int kRenderWidth = 960, kRenderHeight = 540;

int AlphaOf(const std::vector<std::uint8_t>& pixels, int x, int y) {
  return pixels[(std::size_t(y) * kRenderWidth + x) * 4 + 3];
}

struct IncrementalCase {
  const char* What;
  bool Board;
  double Scale;
};

TEST(ScreenInkRendererTest, RandomMovesDrawnInTheirDamagedAreasEqualAWholeFrame) {
  for (const IncrementalCase& c : {IncrementalCase{"drawing", false, 1}, IncrementalCase{"on the board", true, 1.5}}) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, kRenderWidth), y(0, kRenderHeight), step(-30, 30);
    ScreenInk ink;
    if (c.Board) {
      ink.ToggleWhiteboard(kRenderWidth, kRenderHeight, 70);
    } else {
      ink.ToggleDraw();
    }
    // Ended strokes (kept in the layer) under the one being drawn.
    for (int s = 0; s < 12; ++s) {
      InkPoint point{x(random), y(random)};
      ink.BeginStroke(point, InkColor(s % 5), float(4 * c.Scale));
      for (int i = 0; i < 20; ++i) ink.ExtendStroke(point = {point.X + step(random), point.Y + step(random)});
      ink.EndStroke(0);
    }
    const ScreenInkScene scene{0, c.Scale, {InkRect{0, 500, 960, 40}}};
    std::vector<std::uint8_t> moved(std::size_t(kRenderWidth) * kRenderHeight * 4);
    ScreenInkRenderer incremental;
    incremental.Render(ink, scene, moved, kRenderWidth, kRenderHeight);
    InkPoint point{480, 270};
    ASSERT_TRUE(ink.BeginStroke(point, InkColor::Blue, float(6 * c.Scale)));
    incremental.Render(ink, scene, moved, kRenderWidth, kRenderHeight,
                       ScreenInkRenderer::LastSegmentArea(*ink.CurrentStroke, kRenderWidth, kRenderHeight));
    for (int move = 0; move < 200; ++move) {
      point = {std::clamp(point.X + step(random), 0.0f, float(kRenderWidth)),
               std::clamp(point.Y + step(random), 0.0f, float(kRenderHeight))};
      ink.ExtendStroke(point);
      incremental.Render(ink, scene, moved, kRenderWidth, kRenderHeight,
                         ScreenInkRenderer::LastSegmentArea(*ink.CurrentStroke, kRenderWidth, kRenderHeight));
    }
    std::vector<std::uint8_t> whole(moved.size());
    ScreenInkRenderer().Render(ink, scene, whole, kRenderWidth, kRenderHeight);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != moved[i];
    EXPECT_EQ(differing, 0u) << c.What;
    testing::SaveInkPicture(std::string("screen-ink-incremental-") + (c.Board ? "board" : "draw"), moved, kRenderWidth,
                            kRenderHeight);
  }
}

// One of everything a frame draws, at a scale.
std::vector<std::uint8_t> EverythingAt(double scale, ScreenInkRenderer& renderer, ScreenInk& ink,
                                       std::shared_ptr<InkText>& wrapped) {
  const auto s = float(scale);
  ink.ToggleDraw();
  ink.BeginStroke({300, 200}, InkColor::Red, 4 * s);
  ink.ExtendStroke({400, 260});
  ink.EndStroke(0);
  ink.BeginText({200, 320}, InkColor::Blue, 20 * s);
  for (const char c : std::string("Notes")) ink.Type(char32_t(c));
  ink.EndText();
  // Near the board's right edge: the text wraps within the space left to the window's edge.
  ink.BeginText({kRenderWidth - 160, 120}, InkColor::Green, 20 * s);
  for (const char c : std::string("wrapped words here")) ink.Type(char32_t(c));
  wrapped = ink.CurrentText;
  ink.PlaceGuestTarget(InkRect{0, 0, kRenderWidth, kRenderHeight});
  ink.GuestStrokes = std::make_shared<const std::vector<GuestStroke>>(std::vector<GuestStroke>{
      {1, InkColor::Purple, 3, std::make_shared<const std::vector<InkPoint>>(std::vector<InkPoint>{{0.1f, 0.1f}, {0.3f, 0.15f}}), false}});
  ink.GuestTexts = std::make_shared<const std::vector<GuestText>>(
      std::vector<GuestText>{{1, InkColor::Orange, {0.05f, 0.85f}, 16, "guest text"}});
  ink.GuestPointers = std::make_shared<const std::vector<GuestPointer>>(
      std::vector<GuestPointer>{{1, InkColor::Purple, "Ana", {0.7f, 0.75f}}});
  ink.Notes.push_back({{480, 470}, "No text found there", TimeSpan(0)});
  ink.Waves.push_back(std::make_shared<const ClickWave>(ClickWave{{80, 250}, InkColor::Yellow, TimeSpan(0)}));
  std::vector<std::uint8_t> pixels(std::size_t(kRenderWidth) * kRenderHeight * 4);
  renderer.Render(ink, {1'000'000, scale, {}}, pixels, kRenderWidth, kRenderHeight);
  return pixels;
}

TEST(ScreenInkRendererTest, DrawsTheBoardTextsCaretGuestsNotesAndRingsByTheScale) {
  for (const double scale : {1.0, 1.5}) {
    ScreenInk ink;
    ScreenInkRenderer renderer;
    std::shared_ptr<InkText> wrapped;
    const std::vector<std::uint8_t> pixels = EverythingAt(scale, renderer, ink, wrapped);
    const std::string name = scale == 1 ? "1x" : "1.5x";
    testing::SaveInkPicture("screen-ink-everything-" + name, pixels, kRenderWidth, kRenderHeight);
    EXPECT_EQ(AlphaOf(pixels, 5, 5), 1) << "the background catches, " << name;
    // The wrapped text keeps to the window and has at least two lines.
    ASSERT_TRUE(wrapped->Measured()) << name;
    EXPECT_LE(wrapped->Measured()->first, 160) << name;
    EXPECT_GE(wrapped->Measured()->second, 2 * 20 * scale) << name;
    // The caret sits at the end of the text being written: "(x, y) h px tall".
    float cx = 0, cy = 0, h = 0;
    ASSERT_EQ(std::sscanf(renderer.CaretText().c_str(), "(%f, %f) %f px tall", &cx, &cy, &h), 3)
        << renderer.CaretText();
    EXPECT_GT(cy, 0) << "on a later line, " << name;
    // Its width as the coverage summed across its row (its edges fall between pixels).
    double caretWidth = 0;
    for (int x = int(wrapped->At().X + cx) - 1; x < int(wrapped->At().X + cx) + 8; ++x)
      caretWidth += AlphaOf(pixels, x, int(wrapped->At().Y + cy + h / 2)) / 255.0;
    EXPECT_GE(caretWidth, 2 * scale - 0.05) << name;
    // A click wave's ring is 4 pixels wide at scale 1 and 6 at 1.5.
    const std::vector<WaveRing> rings = ScreenInk::Rings(*ink.Waves.front(), 1'000'000, float(scale * 46));
    ASSERT_FALSE(rings.empty());
    int ring = 0;
    const int edge = 80 + int(std::lround(rings.front().Radius));
    for (int x = edge - 8; x <= edge + 8; ++x) ring += AlphaOf(pixels, x, 250) > 1;
    EXPECT_GE(ring, int(4 * scale)) << name;
    EXPECT_LE(ring, int(4 * scale) + 2) << name;
    // The guests' pointer's label above its tip, and the note's dark box.
    EXPECT_GT(AlphaOf(pixels, int(0.7 * kRenderWidth) + 10, int(0.75 * kRenderHeight) - int(10 * scale)), 200) << name;
    EXPECT_GT(AlphaOf(pixels, 480, 470 + int(14 * scale)), 200) << name;
  }
}

// Inked pixels in the rows top..bottom and columns left..right (ends excluded).
int InkedIn(const std::vector<std::uint8_t>& pixels, int top, int bottom, int left, int right) {
  int inked = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) inked += AlphaOf(pixels, x, y) > 0;
  return inked;
}

TEST(ScreenInkRendererTest, AGuestTextShowsOnlyOnTheMonitorItStartsOnAndAPointerAcrossTheSeamOnBoth) {
  // The shared rectangle is twice a surface wide: each monitor's window draws with its own part.
  const auto drawn = [](float left) {
    ScreenInk ink;
    ink.PlaceGuestTarget(InkRect{left, 0, 2 * kRenderWidth, kRenderHeight});
    ink.GuestTexts = std::make_shared<const std::vector<GuestText>>(
        std::vector<GuestText>{{1, InkColor::Orange, {0.45f, 0.2f}, 16, "a guest text that runs on past the edge"}});
    ink.GuestPointers = std::make_shared<const std::vector<GuestPointer>>(
        std::vector<GuestPointer>{{1, InkColor::Purple, "Ana", {0.495f, 0.7f}}});
    std::vector<std::uint8_t> pixels(std::size_t(kRenderWidth) * kRenderHeight * 4);
    ScreenInkRenderer().Render(ink, {0, 1, {}}, pixels, kRenderWidth, kRenderHeight);
    return pixels;
  };
  const std::vector<std::uint8_t> first = drawn(0), second = drawn(-kRenderWidth);
  testing::SaveInkPicture("screen-ink-guests-seam-left", first, kRenderWidth, kRenderHeight);
  testing::SaveInkPicture("screen-ink-guests-seam-right", second, kRenderWidth, kRenderHeight);
  // The text starts at (864, 108) and wraps at the first monitor's edge; the pointer's tip is at
  // (950, 378), its label above it.
  EXPECT_GT(InkedIn(first, 100, 330, 864, kRenderWidth), 0) << "the text where it starts";
  EXPECT_EQ(InkedIn(first, 0, 330, 0, 860), 0);
  EXPECT_EQ(InkedIn(second, 0, 330, 0, kRenderWidth), 0) << "laid out anew beside it";
  EXPECT_GT(InkedIn(first, 340, 410, 940, kRenderWidth), 0) << "the pointer on the first";
  EXPECT_GT(InkedIn(second, 340, 410, 0, 40), 0) << "and its label's end on the second";
}

TEST(ScreenInkRendererTest, TheBoardKeepsTheInkInsideItAndCatchesEverywhere) {
  for (const double scale : {1.0, 1.5}) {
    ScreenInk ink;
    ink.ToggleWhiteboard(kRenderWidth, kRenderHeight, 70);
    const InkRect board = *ink.Board;
    ink.BeginStroke({board.X + 20, board.Y + 100}, InkColor::Red, float(6 * scale));
    ink.ExtendStroke({board.X - 50, board.Y + 100});  // held onto the board
    ink.ExtendStroke({board.X + 200, board.Y + 160});
    ink.EndStroke(0);
    std::vector<std::uint8_t> pixels(std::size_t(kRenderWidth) * kRenderHeight * 4);
    ScreenInkRenderer().Render(ink, {0, scale, {}}, pixels, kRenderWidth, kRenderHeight);
    const std::string name = scale == 1 ? "1x" : "1.5x";
    testing::SaveInkPicture("screen-ink-board-" + name, pixels, kRenderWidth, kRenderHeight);
    const std::uint8_t* inside = &pixels[(std::size_t(board.Y + 10) * kRenderWidth + std::size_t(board.X + 40)) * 4];
    EXPECT_EQ(std::vector<int>(inside, inside + 4), (std::vector<int>{255, 255, 255, 255})) << name;
    EXPECT_EQ(AlphaOf(pixels, int(board.X) + 3, int(board.Y) + 100), 255) << "the stroke at the board's edge, " << name;
    EXPECT_EQ(AlphaOf(pixels, 5, 5), 1) << "the background catches, " << name;
  }
}

}  // namespace
}  // namespace pelmorant
