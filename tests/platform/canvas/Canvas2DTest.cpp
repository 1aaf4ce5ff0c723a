#include "platform/canvas/Canvas2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/canvas/FontFamilies.h"
#include "support/IsolatedFontSettings.h"
#include "support/PixelBounds.h"

namespace pelmorant {
namespace {

using testing::BoundsWhere;
using testing::PixelBounds;

constexpr RgbaColor kWhite{1, 1, 1, 1};
constexpr RgbaColor kBlack{0, 0, 0, 1};

class Canvas2DTest : public ::testing::Test {
 protected:
  // The pixel at (x, y) as blue, green, red, alpha.
  static std::array<std::uint8_t, 4> PixelAt(Canvas2D& canvas, int x, int y) {
    const auto pixels = canvas.Pixels();
    const auto* p = pixels.data() + static_cast<std::size_t>(y) * canvas.Stride() + 4 * x;
    return {p[0], p[1], p[2], p[3]};
  }

  // Where the canvas holds ink: any pixel whose green byte is above the black background.
  static PixelBounds InkBounds(Canvas2D& canvas) {
    return BoundsWhere(canvas.Width(), canvas.Height(), [&](int x, int y) { return PixelAt(canvas, x, y)[1] > 0; });
  }

  testing::IsolatedFontSettings fonts_;
};

TEST_F(Canvas2DTest, PremultipliedBytesRoundEachComponent) {
  struct Case {
    RgbaColor color;
    std::array<std::uint8_t, 4> bgra;
  };
  const Case cases[] = {
      {kWhite, {255, 255, 255, 255}},
      {kBlack, {0, 0, 0, 255}},
      {{0.1f, 0.2f, 0.35f, 1}, {89, 51, 26, 255}},
      {{0.07f, 0.07f, 0.09f, 1}, {23, 18, 18, 255}},
      {{0.55f, 0.55f, 0.6f, 1}, {153, 140, 140, 255}},
      {{1, 0, 0, 0.5f}, {0, 0, 128, 128}},
      {{2, -1, 0.5f, 1}, {128, 0, 255, 255}},
      {{1, 1, 1, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PremultipliedBgra(c.color), c.bgra)
        << c.color.R << "," << c.color.G << "," << c.color.B << "," << c.color.A;
  }
}

TEST_F(Canvas2DTest, ClearSetsEveryPixel) {
  Canvas2D canvas(37, 5);
  EXPECT_EQ(canvas.Width(), 37);
  EXPECT_EQ(canvas.Height(), 5);
  ASSERT_GE(canvas.Stride(), 4 * 37);
  const RgbaColor color{0.1f, 0.2f, 0.35f, 1};
  canvas.Clear(color);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 37; ++x) ASSERT_EQ(PixelAt(canvas, x, y), PremultipliedBgra(color)) << x << "," << y;
  }
}

TEST_F(Canvas2DTest, NewCanvasIsTransparent) {
  Canvas2D canvas(4, 4);
  for (const auto byte : canvas.Pixels()) ASSERT_EQ(byte, 0);
}

TEST_F(Canvas2DTest, TextIsCentredInItsBox) {
  struct Case {
    CanvasBox box;
    std::string text;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, "Pelmorant"},
      {{100, 200, 600, 300}, "Box"},
      {{0, 0, 1920, 1080}, ""},
  };
  for (const auto& c : cases) {
    Canvas2D canvas(1920, 1080);
    canvas.Clear(kBlack);
    const TextFormat format(kUiFontFamily, 96);
    canvas.DrawTextCentred(c.text, format, c.box, kWhite);
    const auto ink = InkBounds(canvas);
    if (c.text.empty()) {
      EXPECT_TRUE(ink.Empty());
      continue;
    }
    ASSERT_FALSE(ink.Empty()) << c.text;
    EXPECT_GE(ink.Left, c.box.X) << c.text;
    EXPECT_LT(ink.Right, c.box.X + c.box.Width) << c.text;
    EXPECT_GE(ink.Top, c.box.Y) << c.text;
    EXPECT_LT(ink.Bottom, c.box.Y + c.box.Height) << c.text;
    // Side bearings and the descent below the baseline keep the ink a few pixels off the
    // box's exact centre.
    EXPECT_NEAR(ink.CentreX(), c.box.X + c.box.Width / 2, 6) << c.text;
    EXPECT_NEAR(ink.CentreY(), c.box.Y + c.box.Height / 2, 96 * 0.2) << c.text;
  }
}

// A canvas that laid out one text before draws the next, of another text (wrapped or in lines),
// font or box, as a fresh canvas draws it, and gives the same lines for it.
TEST_F(Canvas2DTest, EachCentredTextIsLaidOutForItsOwnTextFontAndBox) {
  const TextFormat large(kUiFontFamily, 96), small(kUiFontFamily, 40);
  struct Case {
    std::string Text;
    const TextFormat* Format;
    CanvasBox Box;
  };
  const Case cases[] = {
      {"frame 9", &large, {0, 0, 640, 360}},    {"frame 10", &large, {0, 0, 640, 360}},
      {"frame 10", &small, {0, 0, 640, 360}},   {"frame 10", &small, {20, 10, 600, 300}},
      {"frame 10", &small, {20, 10, 600, 300}}, {"frame 10", &large, {0, 0, 640, 360}},
      {"wrapping words wrapping words", &large, {0, 0, 640, 360}}, {"frame\n11", &large, {0, 0, 640, 360}},
  };
  Canvas2D kept(640, 360);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::array<CanvasTextLine, 2> lines{}, freshLines{};
    const int count = kept.TextCentredLines(c.Text, *c.Format, c.Box, lines);
    kept.Clear(kBlack);
    kept.DrawTextCentred(c.Text, *c.Format, c.Box, kWhite);
    Canvas2D fresh(640, 360);
    fresh.Clear(kBlack);
    fresh.DrawTextCentred(c.Text, *c.Format, c.Box, kWhite);
    EXPECT_EQ(count, fresh.TextCentredLines(c.Text, *c.Format, c.Box, freshLines));
    for (int i = 0; i < std::min(count, 2); ++i) {
      EXPECT_EQ(lines[i].X, freshLines[i].X);
      EXPECT_EQ(lines[i].Baseline, freshLines[i].Baseline);
      EXPECT_EQ(lines[i].Length, freshLines[i].Length);
    }
    EXPECT_TRUE(std::equal(kept.Pixels().begin(), kept.Pixels().end(), fresh.Pixels().begin()));
  }
}

// The glyphs of the centred lines: each line's in order, left to right along its baseline, and
// every pixel the text changes inside the ink of a glyph of its line.
TEST_F(Canvas2DTest, CentredLinesNameTheGlyphsThatDrawTheirInk) {
  const TextFormat format(kUiFontFamily, 96);
  const CanvasBox box{0, 0, 1920, 1080};
  const std::string text = "Pelmorant test pattern\nframe 1234567 AVAW gjpqy";
  Canvas2D canvas(1920, 1080);
  canvas.Clear(kBlack);
  canvas.DrawTextCentred(text, format, box, kWhite);
  std::array<CanvasTextLine, 3> lines{};
  std::array<CanvasGlyph, 64> glyphs{};
  ASSERT_EQ(canvas.TextCentredLines(text, format, box, lines, glyphs), 2);
  ASSERT_GT(lines[0].Glyphs, 0);
  ASSERT_GT(lines[1].Glyphs, 0);
  ASSERT_LE(std::size_t(lines[0].Glyphs + lines[1].Glyphs), glyphs.size());
  const std::span<const CanvasGlyph> all(glyphs);
  const std::span<const CanvasGlyph> ofLine[2] = {all.first(std::size_t(lines[0].Glyphs)),
                                                  all.subspan(std::size_t(lines[0].Glyphs), std::size_t(lines[1].Glyphs))};
  const auto inside = [](const CanvasArea& area, int x, int y) {
    return x >= area.X && x < area.X + area.Width && y >= area.Y && y < area.Y + area.Height;
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ofLine[i].front().X, lines[i].X);
    for (std::size_t k = 0; k < ofLine[i].size(); ++k) {
      EXPECT_EQ(ofLine[i][k].Y, lines[i].Baseline);
      if (k > 0) EXPECT_GT(ofLine[i][k].X, ofLine[i][k - 1].X);
    }
  }
  int inked = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      if (PixelAt(canvas, x, y)[1] == 0) continue;
      ++inked;
      const int line = inside(lines[0].Ink, x, y) ? 0 : 1;
      ASSERT_TRUE(std::any_of(ofLine[line].begin(), ofLine[line].end(),
                              [&](const CanvasGlyph& glyph) { return inside(glyph.Ink, x, y); }))
          << x << "," << y;
    }
  }
  EXPECT_GT(inked, 10000);
}

// Laid out paragraph by paragraph on one canvas, each text after the one before, a text gives the
// lines, glyphs and pixels of its whole layout on a fresh canvas: a paragraph changing alone,
// numbers growing a digit, paragraphs added and removed, empty ones, "\r\n" and a lone "\r",
// a paragraph that wraps, a change of box. Drawn with a clip, only pixels inside it change.
TEST_F(Canvas2DTest, ParagraphLayoutsGiveTheLinesGlyphsAndPixelsOfTheWholeText) {
  const TextFormat format(kUiFontFamily, 96);
  const CanvasBox frame{0, 0, 1920, 1080}, inset{40, 30, 1800, 1000};
  const std::string wrapping = std::string(40, 'W') + " gjpqy " + std::string(30, 'i');
  struct Case {
    std::string Text;
    CanvasBox Box;
  };
  const Case cases[] = {
      {"Pelmorant test pattern\nframe 9", frame},
      {"Pelmorant test pattern\nframe 10", frame},
      {"Pelmorant test pattern\nframe 99", frame},
      {"Pelmorant test pattern\nframe 100", frame},
      {"Pelmorant test pattern\nframe 999", frame},
      {"Pelmorant test pattern\nframe 1000", frame},
      {"Pelmorant test pattern!\nframe 1000", frame},
      {"Pelmorant test pattern\nframe 1000\nthird", frame},
      {"Pelmorant test pattern\nframe 1000", frame},
      {"\n\nframe AVAW\n", frame},
      {"", frame},
      {"one\r\ntwo\rthree\n\r\n", frame},
      {wrapping + "\nframe 2", frame},
      {wrapping + "\nframe 3", frame},
      {"Pelmorant test pattern\nframe 3", inset},
      {"Pelmorant test pattern\nframe 4", inset},
  };
  Canvas2D kept(1920, 1080), whole(1920, 1080);
  const CanvasArea clip{0, 560, 1920, 400};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::array<CanvasTextLine, 6> lines{}, wholeLines{};
    std::array<CanvasGlyph, 160> glyphs{}, wholeGlyphs{};
    const int count = kept.ParagraphTextCentredLines(c.Text, format, c.Box, lines, glyphs);
    Canvas2D fresh(1920, 1080);
    ASSERT_EQ(count, fresh.TextCentredLines(c.Text, format, c.Box, wholeLines, wholeGlyphs));
    ASSERT_LE(count, int(lines.size()));
    std::size_t glyphCount = 0;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(lines[i].Start, wholeLines[i].Start);
      EXPECT_EQ(lines[i].Length, wholeLines[i].Length);
      EXPECT_EQ(lines[i].X, wholeLines[i].X);
      EXPECT_EQ(lines[i].Baseline, wholeLines[i].Baseline);
      EXPECT_EQ(std::tie(lines[i].Ink.X, lines[i].Ink.Y, lines[i].Ink.Width, lines[i].Ink.Height),
                std::tie(wholeLines[i].Ink.X, wholeLines[i].Ink.Y, wholeLines[i].Ink.Width, wholeLines[i].Ink.Height));
      EXPECT_EQ(lines[i].Glyphs, wholeLines[i].Glyphs);
      glyphCount += std::size_t(lines[i].Glyphs);
    }
    ASSERT_LE(glyphCount, glyphs.size());
    for (std::size_t k = 0; k < glyphCount; ++k) {
      EXPECT_EQ(std::tie(glyphs[k].Glyph, glyphs[k].Run, glyphs[k].X, glyphs[k].Y),
                std::tie(wholeGlyphs[k].Glyph, wholeGlyphs[k].Run, wholeGlyphs[k].X, wholeGlyphs[k].Y))
          << k;
      EXPECT_EQ(
          std::tie(glyphs[k].Ink.X, glyphs[k].Ink.Y, glyphs[k].Ink.Width, glyphs[k].Ink.Height),
          std::tie(wholeGlyphs[k].Ink.X, wholeGlyphs[k].Ink.Y, wholeGlyphs[k].Ink.Width, wholeGlyphs[k].Ink.Height))
          << k;
    }
    whole.Clear(kBlack);
    whole.DrawTextCentred(c.Text, format, c.Box, kWhite);
    kept.Clear(kBlack);
    kept.DrawParagraphTextCentred(c.Text, format, c.Box, kWhite, {0, 0, 1920, 1080});
    EXPECT_TRUE(std::equal(kept.Pixels().begin(), kept.Pixels().end(), whole.Pixels().begin()));
    kept.Clear(kBlack);
    kept.DrawParagraphTextCentred(c.Text, format, c.Box, kWhite, clip);
    const std::vector<std::uint8_t> black = [&] {
      Canvas2D plain(1920, 1);
      plain.Clear(kBlack);
      return std::vector<std::uint8_t>(plain.Pixels().begin(), plain.Pixels().end());
    }();
    const auto keptPixels = kept.Pixels(), wholePixels = whole.Pixels();
    for (int y = 0; y < 1080; ++y) {
      const std::size_t row = std::size_t(y) * std::size_t(kept.Stride());
      const bool inside = y >= clip.Y && y < clip.Y + clip.Height;
      const std::uint8_t* expected = inside ? wholePixels.data() + row : black.data();
      ASSERT_TRUE(std::equal(keptPixels.data() + row, keptPixels.data() + row + black.size(), expected)) << y;
    }
  }
}

TEST_F(Canvas2DTest, LineBreaksStackCentredLines) {
  Canvas2D canvas(1920, 1080);
  canvas.Clear(kBlack);
  const TextFormat format(kUiFontFamily, 96);
  canvas.DrawTextCentred("HHHHHHHH\nH", format, {0, 0, 1920, 1080}, kWhite);
  const auto ink = InkBounds(canvas);
  // The lower line holds one letter: its ink is a narrow block centred under the wide line.
  const auto lower = BoundsWhere(1920, 1080, [&](int x, int y) { return y > 540 && PixelAt(canvas, x, y)[1] > 0; });
  ASSERT_FALSE(lower.Empty());
  EXPECT_LT(ink.Top, 540);
  EXPECT_LT(lower.Right - lower.Left, (ink.Right - ink.Left) / 4);
  EXPECT_NEAR(lower.CentreX(), 960, 4);
  EXPECT_NEAR(ink.CentreX(), 960, 4);
}

TEST_F(Canvas2DTest, LongTextWrapsInsideTheBox) {
  struct Case {
    std::string name;
    std::string text;
  };
  std::string words;
  for (int i = 0; i < 12; ++i) words += "wrapping words ";
  const Case cases[] = {{"words", words}, {"one long word", std::string(80, 'W')}};
  for (const auto& c : cases) {
    Canvas2D canvas(1920, 1080);
    canvas.Clear(kBlack);
    const TextFormat format(kUiFontFamily, 96);
    canvas.DrawTextCentred(c.text, format, {0, 0, 1920, 1080}, kWhite);
    const auto ink = InkBounds(canvas);
    ASSERT_FALSE(ink.Empty()) << c.name;
    EXPECT_GE(ink.Left, 0) << c.name;
    EXPECT_LE(ink.Right, 1919) << c.name;
    EXPECT_GT(ink.Right - ink.Left, 1400) << c.name;
    EXPECT_GT(ink.Bottom - ink.Top, 3 * 96) << c.name;
    EXPECT_NEAR(ink.CentreX(), 960, 24) << c.name;
    EXPECT_NEAR(ink.CentreY(), 540, 96 * 0.4) << c.name;
  }
}

TEST_F(Canvas2DTest, SolidGlyphPixelsTakeTheTextColourExactly) {
  Canvas2D canvas(1920, 1080);
  canvas.Clear(kBlack);
  const TextFormat format(kUiFontFamily, 160);
  const RgbaColor grey{0.55f, 0.55f, 0.6f, 1};
  canvas.DrawTextCentred("Pelmorant", format, {0, 0, 1920, 1080}, grey);
  const auto expected = PremultipliedBgra(grey);
  int solid = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const auto pixel = PixelAt(canvas, x, y);
      for (int channel = 0; channel < 3; ++channel) ASSERT_LE(pixel[channel], expected[channel]);
      ASSERT_EQ(pixel[3], 255);
      if (pixel == expected) ++solid;
    }
  }
  EXPECT_GT(solid, 1000);
}

TEST_F(Canvas2DTest, RefusesBadSizes) {
  EXPECT_THROW(Canvas2D(0, 10), std::invalid_argument);
  EXPECT_THROW(Canvas2D(10, -1), std::invalid_argument);
  for (const float size : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY}) {
    EXPECT_THROW(TextFormat(kUiFontFamily, size), std::invalid_argument) << size;
  }
}

}  // namespace
}  // namespace pelmorant
