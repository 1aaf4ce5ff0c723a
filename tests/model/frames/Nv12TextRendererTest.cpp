/*
 * Tests drawing centred text with an optional subtitle on a plain NV12 background. Render results
 * are judged by properties of the picture, such as colour, ink bounds and centring, because glyph
 * shapes depend on the font; ConvertedColour supplies the expected colour bytes. Update, which
 * works on frames kept between calls, is compared byte for byte with a full Render by a second
 * renderer. The fixture's frame_ serves as the drawing target in most tests.
 */
#include "model/frames/Nv12TextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "support/ArgumentErrors.h"
#include "support/IsolatedFontSettings.h"
#include "support/PixelBounds.h"

namespace pelmorant {
namespace {

using testing::BoundsWhere;
using testing::ExpectArgumentError;

constexpr RgbaColor kTestPatternBackground{0.1f, 0.2f, 0.35f, 1};
constexpr RgbaColor kPlaceholderBackground{0.07f, 0.07f, 0.09f, 1};

// The NV12 bytes of one opaque colour, worked out with the BT.601 limited-range formulas.
struct Nv12Colour {
  int Y, U, V;
};

// Goes through the 8-bit BGRA bytes first, because rounding to bytes before the conversion can
// change the result by a level. Meant for opaque colours, where premultiplying changes nothing.
Nv12Colour ConvertedColour(const RgbaColor& color) {
  const auto bgra = PremultipliedBgra(color);
  const int b = bgra[0], g = bgra[1], r = bgra[2];
  // Floor division by 256, as the arithmetic shift of the conversion does.
  const auto floorDiv256 = [](int x) { return static_cast<int>(std::floor(x / 256.0)); };
  // For B 89, G 51, R 26 the luma sum is 10648, which gives 41 + 16 = 57. The V sum is -3356:
  // floored it gives -14 and V = 114, while division truncating towards zero would give 115.
  return {floorDiv256(66 * r + 129 * g + 25 * b + 128) + 16, floorDiv256(112 * b - 74 * g - 38 * r + 128) + 128,
          floorDiv256(112 * r - 94 * g - 18 * b + 128) + 128};
}

class Nv12TextRendererTest : public ::testing::Test {
 protected:
  // Does no bounds check; x and y must lie inside the frame.
  int LumaAt(int x, int y) const { return frame_[static_cast<std::size_t>(y) * kNv12Pitch + x]; }

  // Where the luma differs from the background's.
  testing::PixelBounds InkBounds(const RgbaColor& background) const {
    // A difference of one level counts as ink, so faint glyph edges are included. Chroma is not
    // looked at, so ink with the background's luma would go unseen.
    const int backgroundLuma = ConvertedColour(background).Y;
    return BoundsWhere(kNv12Width, kNv12Height, [&](int x, int y) { return LumaAt(x, y) != backgroundLuma; });
  }

  // Searches whole rows from top up to but not including bottom. The ink bounds are inclusive,
  // hence the + 1 where callers pass them.
  bool LumaOccurs(int value, int top, int bottom) const {
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < kNv12Width; ++x) {
        if (LumaAt(x, y) == value) return true;
      }
    }
    return false;
  }

  testing::IsolatedFontSettings fonts_;
  // Starts with a fill unlike the backgrounds' bytes, so samples that Render leaves out are
  // noticed.
  std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(kNv12FrameBytes, 0xA5);
};

TEST_F(Nv12TextRendererTest, EmptyTextGivesTheBackgroundOnly) {
  struct Case {
    const char* name;
    RgbaColor background;
    std::optional<std::string_view> subtitle;
  };
  const Case cases[] = {
      {"test pattern", kTestPatternBackground, std::nullopt},
      {"placeholder", kPlaceholderBackground, std::nullopt},
      {"empty subtitle", kPlaceholderBackground, ""},
      {"black", {0, 0, 0, 1}, std::nullopt},
  };
  Nv12TextRenderer renderer(160);
  for (const auto& c : cases) {
    // Needed between cases: two neighbours share the placeholder background, and the second would
    // pass on the first one's bytes even if Render wrote nothing.
    std::fill(frame_.begin(), frame_.end(), 0xA5);
    renderer.Render("", c.background, frame_, c.subtitle);
    const auto expected = ConvertedColour(c.background);
    for (std::size_t i = 0; i < kNv12LumaBytes; ++i) ASSERT_EQ(frame_[i], expected.Y) << c.name << " luma " << i;
    // Chroma bytes alternate U, V, so the loop advances by pairs.
    for (std::size_t i = kNv12LumaBytes; i < kNv12FrameBytes; i += 2) {
      ASSERT_EQ(frame_[i], expected.U) << c.name << " U " << i;
      ASSERT_EQ(frame_[i + 1], expected.V) << c.name << " V " << i;
    }
  }
}

TEST_F(Nv12TextRendererTest, BackgroundsConvertToTheirKnownBytes) {
  // Worked by hand: test pattern B 89, G 51, R 26; placeholder B 23, G 18, R 18.
  EXPECT_EQ(ConvertedColour(kTestPatternBackground).Y, 57);
  EXPECT_EQ(ConvertedColour(kTestPatternBackground).U, 148);
  EXPECT_EQ(ConvertedColour(kTestPatternBackground).V, 114);
  // 66 * 18 + 129 * 18 + 25 * 23 + 128 = 4213, which gives 16 + 16 = 32.
  EXPECT_EQ(ConvertedColour(kPlaceholderBackground).Y, 32);
}

TEST_F(Nv12TextRendererTest, MainTextIsWhiteAroundTheCentre) {
  Nv12TextRenderer renderer(160);
  renderer.Render("Pelmorant", kPlaceholderBackground, frame_);
  const auto ink = InkBounds(kPlaceholderBackground);
  // Bounds without ink have no meaningful centre, so the test stops here if nothing was drawn.
  ASSERT_FALSE(ink.Empty());
  EXPECT_NEAR(ink.CentreX(), 960, 6);
  EXPECT_NEAR(ink.CentreY(), 540, 160 * 0.2);
  EXPECT_GT(ink.Top, 540 - 160);
  EXPECT_LT(ink.Bottom, 540 + 160);
  // Solid strokes are pure white: luma 235, chroma neutral.
  EXPECT_TRUE(LumaOccurs(235, ink.Top, ink.Bottom + 1));
  int whiteBlocks = 0;
  // Walks the 2x2 blocks of the ink rows. Halving both bounds also takes in a block that the ink
  // enters by one row.
  for (int cy = ink.Top / 2; cy <= ink.Bottom / 2; ++cy) {
    for (int cx = 0; cx < kNv12Width / 2; ++cx) {
      // All four pixels must be white, since one chroma pair serves the whole block and a glyph
      // edge would mix in the background's colour.
      const auto blockIsWhite = LumaAt(2 * cx, 2 * cy) == 235 && LumaAt(2 * cx + 1, 2 * cy) == 235 &&
                                LumaAt(2 * cx, 2 * cy + 1) == 235 && LumaAt(2 * cx + 1, 2 * cy + 1) == 235;
      if (!blockIsWhite) continue;
      ++whiteBlocks;
      // Each chroma row spans a full pitch and holds 960 pairs, so block cx starts at byte 2 * cx.
      const std::size_t chroma = kNv12LumaBytes + static_cast<std::size_t>(cy) * kNv12Pitch + 2 * cx;
      ASSERT_EQ(frame_[chroma], 128);
      ASSERT_EQ(frame_[chroma + 1], 128);
    }
  }
  // Without a minimum, the loop above would also pass when no block was fully white.
  EXPECT_GT(whiteBlocks, 100);
}

TEST_F(Nv12TextRendererTest, SubtitleIsGreyInItsBandBelowTheMiddle) {
  constexpr float kFontSize = 160;
  // At size 160 the band runs from row 540 + 96 = 636 up to, but not including, row 540 + 192 =
  // 732.
  const int bandTop = static_cast<int>(540 + 0.6f * kFontSize);
  const int bandBottom = static_cast<int>(540 + 1.2f * kFontSize);
  // The subtitle colour becomes B 153, G 140, R 140, hence luma 122 + 16 = 138.
  const int grey = ConvertedColour({0.55f, 0.55f, 0.6f, 1}).Y;
  Nv12TextRenderer renderer(kFontSize);

  renderer.Render("", kPlaceholderBackground, frame_, "Open the Pelmorant app");
  const auto ink = InkBounds(kPlaceholderBackground);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.Top, bandTop);
  EXPECT_LT(ink.Bottom, bandBottom);
  EXPECT_NEAR(ink.CentreX(), 960, 6);
  EXPECT_TRUE(LumaOccurs(grey, ink.Top, ink.Bottom + 1));
  // Edges blend grey with the darker background, so nothing in these rows may be brighter than the
  // grey itself.
  for (int y = ink.Top; y <= ink.Bottom; ++y) {
    for (int x = 0; x < kNv12Width; ++x) ASSERT_LE(LumaAt(x, y), grey) << x << "," << y;
  }

  // With the main text, the white stays above the band and the grey in it.
  renderer.Render("Pelmorant", kPlaceholderBackground, frame_, "Camera unavailable");
  EXPECT_TRUE(LumaOccurs(235, 0, 540));
  // White from the main text must not reach row 636 or anything below it.
  EXPECT_FALSE(LumaOccurs(235, bandTop, kNv12Height));
  EXPECT_TRUE(LumaOccurs(grey, bandTop, bandBottom));
}

TEST_F(Nv12TextRendererTest, LongTextWrapsInsideTheFrameAndStaysCentred) {
  Nv12TextRenderer renderer(96);
  std::string text;
  // Ten repeats of 23 characters, far more than one line of the frame can hold at this size.
  for (int i = 0; i < 10; ++i) text += "Pelmorant test pattern ";
  renderer.Render(text, kTestPatternBackground, frame_);
  const auto ink = InkBounds(kTestPatternBackground);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.Left, 0);
  EXPECT_LE(ink.Right, kNv12Width - 1);
  // Lines must use most of the width; wrapping too early would leave a narrow column that is still
  // centred.
  EXPECT_GT(ink.Right - ink.Left, 1400);
  // More than 288 rows of ink, so the text cannot have stayed on one line.
  EXPECT_GT(ink.Bottom - ink.Top, 3 * 96);
  EXPECT_NEAR(ink.CentreX(), 960, 24);
  EXPECT_NEAR(ink.CentreY(), 540, 96 * 0.4);
}

TEST_F(Nv12TextRendererTest, SubtitleFontIsMadeOnceOnFirstUse) {
  Nv12TextRenderer renderer(160);
  renderer.Render("Pelmorant", kPlaceholderBackground, frame_);
  // Stays null until a subtitle has been drawn.
  EXPECT_EQ(renderer.SubtitleFormat(), nullptr);

  renderer.Render("Pelmorant", kPlaceholderBackground, frame_, "Open the Pelmorant app");
  const TextFormat* first = renderer.SubtitleFormat();
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->Size(), 0.3f * 160);

  renderer.Render("Pelmorant", kPlaceholderBackground, frame_, "Pelmorant needs attention");
  // The same pointer after another subtitle shows that the format was kept and not made again for
  // the new text.
  EXPECT_EQ(renderer.SubtitleFormat(), first);
  renderer.Render("Pelmorant", kPlaceholderBackground, frame_);
  // Drawing without a subtitle must not discard it either.
  EXPECT_EQ(renderer.SubtitleFormat(), first);
}

TEST_F(Nv12TextRendererTest, RefusesBadArguments) {
  // NaN needs its own case because it compares false with everything, so a plain size <= 0 test
  // would let it through; infinity passes that test too.
  for (const float size : {0.0f, -96.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY}) {
    try {
      Nv12TextRenderer renderer(size);
      ADD_FAILURE() << size;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "fontSize");
    }
  }
  Nv12TextRenderer renderer(96);
  std::vector<std::uint8_t> shortFrame(kNv12FrameBytes - 1, 0xA5);
  ExpectArgumentError([&] { renderer.Render("x", kTestPatternBackground, shortFrame); },
                      "NV12 frame must be 3110400 bytes.", "nv12");
  // A refused frame must be left as it was, not half drawn.
  EXPECT_TRUE(std::all_of(shortFrame.begin(), shortFrame.end(), [](std::uint8_t b) { return b == 0xA5; }));
}

// A run of Updates into kept frames gives, call after call, the bytes a whole Render gives:
// texts of other widths, a glyph changing inside a line, pairs that kern, letters that touch,
// texts of more glyphs than the renderer compares, lines changing alone or moving with another line, lines added and
// removed, wrapping, no text, areas drawn over and restored, a change of background, frames drawn
// in turn as a ring of buffers is, one more frame than the renderer keeps, and a frame written by
// others and forgotten. Each Update changes no byte outside the part of the frame it reports.
TEST_F(Nv12TextRendererTest, UpdatesGiveTheBytesOfAWholeRender) {
  // One Update call: what to draw, into which of the kept frames, and whether that frame's
  // contents were replaced beforehand.
  struct Step {
    std::string Text;
    RgbaColor Background;
    std::size_t Frame;  // which of four frames
    bool Overwritten;   // written by others, and forgotten, before the Update
  };
  // The order matters, because each step starts from what earlier ones left in its frame and in
  // the renderer. From 1000000 to 1000001 just the last digit differs, for instance, so inserting,
  // removing or moving a step changes what its neighbours test.
  const std::vector<Step> steps = {
      {"frame 9", kTestPatternBackground, 0, false},
      {"frame 10", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 11", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 1000000", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 1000001", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 1070001", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 1070001 AVAV", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 1070001 AWAV", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nfrarne 1070001 AWAV", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 1000001", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern!\nframe 1000001", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern!\nframe 1000001\nthird", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern!\nframe 1000001", kTestPatternBackground, 0, false},
      {"", kTestPatternBackground, 0, false},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9", kTestPatternBackground, 0, false},
      {"1\n2\n3\n4\n5\n6\n7\n8\n0", kTestPatternBackground, 0, false},
      {"W", kTestPatternBackground, 0, false},
      {std::string(60, 'W') + " gjpqy", kTestPatternBackground, 0, false},
      {std::string(60, 'W') + " gjpqy " + std::string(50, 'i') + "\nframe 1", kTestPatternBackground, 0, false},
      {std::string(60, 'W') + " gjpqy " + std::string(50, 'i') + "\nframe 2", kTestPatternBackground, 0, false},
      {std::string(60, 'W') + " gjpqy " + std::string(49, 'i') + "l\nframe 2", kTestPatternBackground, 0, false},
      {"Offline", kPlaceholderBackground, 0, false},
      {"Offline again", kPlaceholderBackground, 1, false},
      {"Offline at last", kPlaceholderBackground, 0, false},
      {"Pelmorant test pattern\nframe 20", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 21", kTestPatternBackground, 1, false},
      {"Pelmorant test pattern\nframe 22", kTestPatternBackground, 2, false},
      {"Pelmorant test pattern\nframe 23", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 24", kTestPatternBackground, 1, false},
      {"Pelmorant test pattern\nframe 125", kTestPatternBackground, 2, false},
      {"Pelmorant test pattern\nframe 126", kTestPatternBackground, 3, false},
      {"Pelmorant test pattern\nframe 127", kTestPatternBackground, 0, false},
      {"Pelmorant test pattern\nframe 128", kTestPatternBackground, 2, false},
      {"Pelmorant test pattern\nframe 129", kTestPatternBackground, 2, true},
      {"Pelmorant test pattern\nframe 130", kTestPatternBackground, 3, false},
  };
  // The reference is a renderer of its own and takes only Render calls, so nothing remembered by
  // the one under test can reach the expected bytes.
  Nv12TextRenderer renderer(96), reference(96);
  // Each frame starts with a different fill, so the first Update into a frame cannot pass by
  // leaving old bytes in place.
  std::vector<std::vector<std::uint8_t>> frames = {frame_, std::vector<std::uint8_t>(kNv12FrameBytes, 0x3C),
                                                   std::vector<std::uint8_t>(kNv12FrameBytes, 0x5A),
                                                   std::vector<std::uint8_t>(kNv12FrameBytes, 0x77)};
  // Render covers the whole frame, so one buffer can be reused for all steps.
  std::vector<std::uint8_t> expected(kNv12FrameBytes);
  // One area away from the text, which holds the background alone, and one across it.
  const PixelRect drawnOver{101, 861, 49, 219}, acrossText{901, 501, 60, 41};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    auto& frame = frames[step.Frame];
    // The fill replaces what the renderer had drawn, so it must be told with Forget; otherwise it
    // could leave out parts it takes to be in place already.
    if (step.Overwritten) {
      std::fill(frame.begin(), frame.end(), 0x11);
      renderer.Forget(frame);
    }
    // Copied after the overwriting and before Update, so the differences found below are Update's
    // alone.
    const std::vector<std::uint8_t> before = frame;
    // Both areas are named in every call, also for a frame's first step, when nothing has been
    // drawn over them yet. With several frames in turn, a frame still carries the patches from its
    // own last step, not from the step just before.
    const PixelRect written = renderer.Update(step.Text, step.Background, frame, {drawnOver, acrossText});
    reference.Render(step.Text, step.Background, expected);
    EXPECT_TRUE(frame == expected);
    // Every byte it changed lies in the part it says it wrote.
    const auto inside = [&](int x, int y) {
      // The reported part is half-open: X + Width and Y + Height lie just outside it.
      return x >= written.X && x < written.X + written.Width && y >= written.Y && y < written.Y + written.Height;
    };
    for (std::size_t at = 0; at < kNv12FrameBytes; ++at) {
      // Bytes with equal values are skipped, so a write outside the part that changes nothing is
      // not noticed.
      if (frame[at] == before[at]) continue;
      const bool luma = at < kNv12LumaBytes;
      // Brings a chroma byte back to luma coordinates: the column stays the same, the row doubles.
      // Byte 101 of chroma row 3 counts as x = 101, y = 6.
      const int x = int(at % kNv12Pitch), y = luma ? int(at / kNv12Pitch) : 2 * int((at - kNv12LumaBytes) / kNv12Pitch);
      ASSERT_TRUE(inside(x, y)) << x << "," << y << " outside " << written.ToString();
    }
    // Drawn over, as a caller does between calls; the next Update puts the card back.
    for (const PixelRect& area : {drawnOver, acrossText}) {
      for (int y = area.Y; y < area.Y + area.Height; ++y) {
        // Paints white luma and leaves the chroma alone. The areas have odd edges, so restoring
        // them must cope with borders that cut through 2x2 blocks.
        std::fill_n(frame.begin() + std::ptrdiff_t(y) * kNv12Pitch + area.X, area.Width, 235);
      }
    }
  }
}

// Five areas are too many even though they are small and identical, so the count decides and not
// the surface they cover.
TEST_F(Nv12TextRendererTest, UpdateRefusesMoreAreasToRestoreThanItKeeps) {
  Nv12TextRenderer renderer(96);
  const PixelRect area{0, 0, 2, 2};
  EXPECT_THROW(renderer.Update("x", kTestPatternBackground, frame_, {area, area, area, area, area}),
               std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
