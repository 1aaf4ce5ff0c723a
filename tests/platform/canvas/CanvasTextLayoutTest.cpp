#include "platform/canvas/CanvasTextLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"
#include "support/IsolatedFontSettings.h"
#include "support/PixelBounds.h"

namespace pelmorant {
namespace {

class CanvasTextLayoutTest : public ::testing::Test {
 protected:
  CanvasTextMetrics Measure(const std::string& text, const CanvasTextStyle& style = {}) {
    return CanvasTextLayout(*fonts_, text, format_, style).Metrics();
  }

  // Where a drawing of the text at (x, y) on a 400 x 200 canvas leaves ink.
  testing::PixelBounds InkOf(const std::string& text, const CanvasTextStyle& style, double x = 10, double y = 10) {
    Canvas2D canvas(400, 200, fonts_);
    const CanvasTextLayout layout(*fonts_, text, format_, style);
    canvas.DrawTextLayout(layout, x, y, {1, 1, 1, 1});
    const auto pixels = canvas.Pixels();
    return testing::BoundsWhere(400, 200, [&](int px, int py) {
      return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(canvas.Stride()) + 4 * px + 3] > 0;
    });
  }

  testing::IsolatedFontSettings settings_;
  std::shared_ptr<CanvasFonts> fonts_ = std::make_shared<CanvasFonts>();
  TextFormat format_{kUiFontFamily, 20};
};

TEST_F(CanvasTextLayoutTest, WidthLeavesOutTrailingSpaceThatTheOtherWidthCounts) {
  const CanvasTextMetrics bare = Measure("ab");
  const CanvasTextMetrics spaced = Measure("ab   ");
  EXPECT_GT(bare.Width, 0);
  EXPECT_DOUBLE_EQ(spaced.Width, bare.Width);
  EXPECT_DOUBLE_EQ(bare.WidthWithTrailingSpace, bare.Width);
  EXPECT_GT(spaced.WidthWithTrailingSpace, bare.Width + 10);
  EXPECT_DOUBLE_EQ(Measure("   ").Width, 0);
  EXPECT_DOUBLE_EQ(Measure("ab   \ncd").Width, Measure("ab\ncd").Width);
}

TEST_F(CanvasTextLayoutTest, EveryLineBreakStartsALine) {
  const double line = Measure("a").Height;
  EXPECT_GT(line, 0);
  for (const char* text : {"a\nb", "a\rb", "a\r\nb"}) {
    EXPECT_DOUBLE_EQ(Measure(text).Height, 2 * line) << text;
  }
}

TEST_F(CanvasTextLayoutTest, WrapWidthWrapsAndAligns) {
  CanvasTextStyle narrow;
  narrow.WrapWidth = 60;
  const CanvasTextMetrics wrapped = Measure("one two three four", narrow);
  EXPECT_LE(wrapped.Width, 60);
  EXPECT_GE(wrapped.Height, 3 * Measure("one").Height);

  CanvasTextStyle wide;
  wide.WrapWidth = 300;
  EXPECT_DOUBLE_EQ(Measure("one", wide).Left, 0);
  wide.Align = CanvasTextAlign::Trailing;
  EXPECT_NEAR(Measure("one", wide).Left + Measure("one").Width, 300, 0.01);
  wide.Align = CanvasTextAlign::Centre;
  EXPECT_NEAR(Measure("one", wide).Left, (300 - Measure("one").Width) / 2, 0.01);
  wide.WrapWidth = 0;
  EXPECT_THROW(Measure("one", wide), std::invalid_argument);
}

TEST_F(CanvasTextLayoutTest, WeightItalicAndUnderlineChangeTheDrawing) {
  const CanvasTextStyle plain;
  CanvasTextStyle bold;
  bold.Weight = 700;
  EXPECT_GT(Measure("Weight", bold).Width, Measure("Weight").Width);
  CanvasTextStyle italic;
  italic.Italic = true;
  const auto upright = InkOf("lll", plain), slanted = InkOf("lll", italic);
  EXPECT_GT(slanted.Right - slanted.Left, upright.Right - upright.Left) << "slanted strokes reach further across";
  CanvasTextStyle underlined;
  underlined.Underline = true;
  const auto line = InkOf("ace", underlined), bare = InkOf("ace", plain);
  EXPECT_GE(line.Bottom, bare.Bottom);
  EXPECT_GT(line.Count, bare.Count + 20) << "the line runs under the gaps between letters";
}

TEST_F(CanvasTextLayoutTest, DrawsAtAFractionalOrigin) {
  const auto whole = InkOf("H", {}, 10, 10);
  const auto moved = InkOf("H", {}, 30.5, 40.25);
  EXPECT_FALSE(whole.Empty());
  EXPECT_NEAR(moved.Left - whole.Left, 20.5, 1);
  EXPECT_NEAR(moved.Top - whole.Top, 30.25, 1);
}

}  // namespace
}  // namespace pelmorant
