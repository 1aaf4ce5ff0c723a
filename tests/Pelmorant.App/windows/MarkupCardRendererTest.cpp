/*
 * Renders markup cards to pixel buffers and checks their size, button boxes and colours, without a
 * window or a display. Each rendered card is also laid over grey and compared with a stored golden
 * picture. The numeric checks pin the layout at scales 1 and 1.5, while the pixel samples are
 * taken at places that text and labels leave free.
 */
#include "Pelmorant.App/windows/MarkupCardRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/GoldenPictures.h"

namespace pelmorant {
namespace {

using Box = MarkupCardRenderer::Box;

// The premultiplied pixel at (x, y) as 0xAARRGGBB.
std::uint32_t CardPixel(const MarkupCardRenderer::Picture& picture, int x, int y) {
  // Rows follow each other without padding, four bytes a pixel in the order blue, green, red,
  // alpha. At a width of 340 the pixel (3, 2) starts at byte (2 * 340 + 3) * 4 = 2732. The cast
  // makes the whole product std::size_t.
  const auto* p = picture.Pixels.data() + (static_cast<std::size_t>(y) * picture.Width + x) * 4;
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// Each byte within 1 of the other's: cairo rounds colours its own way.
bool SameColour(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
  }
  return true;
}

// The card over mid-grey, as straight opaque BGRA, matched with its golden picture.
::testing::AssertionResult CardMatchesGolden(const std::string& name, const MarkupCardRenderer::Picture& picture) {
  std::vector<std::uint8_t> over(picture.Pixels.size());
  for (std::size_t i = 0; i < over.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      // The colour is already multiplied by its alpha, so it is added as it is and only the grey
      // is weighted. The card's fill, 0x20 at alpha 0xF5, gives 32 + 128 * 10 / 255 = 37; a fully
      // transparent pixel gives 128. The sum fits a byte as long as no colour exceeds its alpha.
      over[i + c] = std::uint8_t(picture.Pixels[i + c] + 128 * (255 - picture.Pixels[i + 3]) / 255);
    }
    over[i + 3] = 255;
  }
  return testing::MatchesGolden("Pelmorant.App/windows/golden", name, picture.Width, picture.Height, over);
}

// What one card is made from and the layout expected of it, in pixels of the finished picture, so
// already scaled.
struct CardCase {
  const char* Name;
  std::string Text;
  double Scale;
  std::vector<std::string> Buttons;
  std::int32_t Width;
  std::int32_t Padding;
  // The buttons' left and right edges.
  std::vector<std::pair<std::int32_t, std::int32_t>> Columns;
  std::int32_t ButtonHeight;
};

TEST(MarkupCardRendererTest, TheCardAndItsButtonsFollowTheLayoutAtEachScale) {
  const std::string request = "Ada (unverified) wants to mark up your screen";
  // The rows at 1.5 are those at 1 times 1.5: width 340 becomes 510, padding 14 becomes 21 and a
  // button of 104 becomes 156. The last button ends at the padding, 340 - 14 = 326, and a lone
  // button takes that right-hand place.
  const std::vector<CardCase> cases = {
      {"markup-card-request-scale-1", request, 1, {"Allow", "Deny"}, 340, 14, {{110, 214}, {222, 326}}, 32},
      {"markup-card-request-scale-1.5", request, 1.5, {"Allow", "Deny"}, 510, 21, {{165, 321}, {333, 489}}, 48},
      {"markup-card-notice-scale-1", "You removed Ada", 1, {"Close"}, 340, 14, {{222, 326}}, 32},
      {"markup-card-notice-markup-left-scale-1.5", "Ada left Markup", 1.5, {"Clear markup", "Close"}, 510, 21,
       {{165, 321}, {333, 489}}, 48},
  };
  for (const auto& c : cases) {
    const auto picture = MarkupCardRenderer::Render(c.Text, c.Scale, c.Buttons);
    EXPECT_TRUE(CardMatchesGolden(c.Name, picture));
    EXPECT_EQ(picture.Width, c.Width) << c.Name;
    // These two checks stop the test, since the pixels and buttons are indexed below and a short
    // buffer would be read past its end.
    ASSERT_EQ(picture.Pixels.size(), static_cast<std::size_t>(picture.Width) * picture.Height * 4) << c.Name;
    ASSERT_EQ(picture.Buttons.size(), c.Columns.size()) << c.Name;
    const std::int32_t top = picture.Buttons.front().Top;
    for (std::size_t i = 0; i < c.Columns.size(); ++i) {
      const Box& box = picture.Buttons[i];
      EXPECT_EQ(box.Left, c.Columns[i].first) << c.Name << " button " << i;
      EXPECT_EQ(box.Right, c.Columns[i].second) << c.Name << " button " << i;
      EXPECT_EQ(box.Top, top) << c.Name;
      EXPECT_LE(box.Bottom - box.Top - c.ButtonHeight, 1) << c.Name;
    }
    // One line of 14-pixel text and the 12-pixel gap above the buttons, the padding below them.
    EXPECT_GT(top, c.Padding + static_cast<std::int32_t>(12 * c.Scale) + static_cast<std::int32_t>(14 * c.Scale))
        << c.Name;
    EXPECT_LE(std::abs(picture.Height - picture.Buttons.front().Bottom - c.Padding), 1) << c.Name;
    // Transparent outside the rounded corner, the card's dark fill inside, the first button blue
    // and the second grey at their left edges, where no label is.
    EXPECT_EQ(CardPixel(picture, 0, 0) >> 24, 0u) << c.Name;
    const int middle = (top + picture.Buttons[0].Bottom) / 2;
    // Four pixels in lies within the left padding of 14 or 21, so neither text nor a button can
    // cover this sample at half height.
    EXPECT_TRUE(SameColour(CardPixel(picture, 4, picture.Height / 2), 0xF5202020u)) << c.Name;
    EXPECT_TRUE(SameColour(CardPixel(picture, c.Columns[0].first + 3, middle), 0xFF0A6BFFu)) << c.Name;
    if (c.Columns.size() > 1) {
      EXPECT_TRUE(SameColour(CardPixel(picture, c.Columns[1].first + 3, middle), 0xFF4D4D4Du)) << c.Name;
    }
  }
}

TEST(MarkupCardRendererTest, ALongTextWrapsWithinTheCardAndPushesTheButtonsDown) {
  const std::vector<std::string> buttons = {"Clear markup", "Close"};
  const auto one = MarkupCardRenderer::Render("Ada left Markup", 1, buttons);
  const auto three = MarkupCardRenderer::Render(
      "A guest with a very long name that goes on and on and on and on and on left Markup behind", 1, buttons);
  EXPECT_EQ(three.Width, 340);
  // Both cards have the same buttons and scale, so the difference is the text's alone: more than
  // 28 pixels, the size of two further lines of 14-pixel text.
  EXPECT_GT(three.Buttons[0].Top - one.Buttons[0].Top, 2 * 14);
  EXPECT_GT(three.Height - one.Height, 2 * 14);
  EXPECT_TRUE(CardMatchesGolden("markup-card-notice-long", three));
}

TEST(MarkupCardRendererTest, ToBoxTruncatesTheTopLeftAndRoundsTheBottomRightUp) {
  // Rounding outwards keeps every pixel the rectangle touches, so 30.1 becomes 31, while a whole
  // edge such as 40.0 stays.
  EXPECT_EQ(MarkupCardRenderer::ToBox(10.9, 20.2, 30.1, 40.0), (Box{10, 20, 31, 40}));
}

}  // namespace
}  // namespace pelmorant
