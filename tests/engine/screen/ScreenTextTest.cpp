/*
 * Feeds pictures of four bytes per pixel to ScreenText and compares the text, or the exact wording
 * of the error, that comes back. One test draws its picture and awaits the read on a pool, while
 * the others call the synchronous read and the doubling helpers with bytes made by hand. Tests
 * that read set LANGUAGE first, so the user's own setting does not decide the outcome.
 */
#include "engine/screen/ScreenText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/ThreadPool.h"
#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

TEST(ScreenTextTest, ReadsTwoDrawnLinesJoinedOnThePool) {
  testing::ScopedEnvironment english({{"LANGUAGE", "en"}});
  Canvas2D canvas(480, 120);
  canvas.Clear(RgbaColor{1, 1, 1, 1});
  canvas.DrawText("Meeting at noon\nBring the slides", TextFormat(kUiFontFamily, 24), RgbaColor{0, 0, 0, 1});
  auto pixels = canvas.Pixels();
  ThreadPool pool(1, "Screen text test");
  auto result = SyncWait(ScreenText::ReadAsync(pool, std::vector<std::uint8_t>(pixels.begin(), pixels.end()), 480, 120));
  ASSERT_TRUE(result.Ok()) << result.Error().value_or("");
  EXPECT_EQ(result.Value(), "Meeting at noon\nBring the slides");
}

TEST(ScreenTextTest, RefusesWhatCannotBeRead) {
  // An empty folder as TESSDATA_PREFIX leaves no recognition data to find, which the last case
  // relies on.
  testing::TempFolder empty;
  testing::ScopedEnvironment environment({{"LANGUAGE", "en"}, {"TESSDATA_PREFIX", empty.Path().string()}});
  const std::vector<std::uint8_t> pixels(4 * 3 * 4, 255);
  struct Case {
    std::size_t Bytes;
    std::int32_t Width, Height;
    std::string Error;
  };
  // A 4 x 3 picture needs 4 * 3 * 4 = 48 bytes, so 47 is one short. The last case has valid sizes
  // and gets as far as the language data.
  const std::vector<Case> cases = {
      {48, 0, 3, "Nothing was chosen to read."},
      {48, 4, -1, "Nothing was chosen to read."},
      {47, 4, 3, "The picture of the screen is incomplete."},
      {48, 4, 3,
       "This system cannot read text in your languages: install text recognition data for one of them (a "
       "tesseract-ocr language package)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenText::Read(std::span(pixels).first(c.Bytes), c.Width, c.Height).Error(), c.Error) << c.Bytes;
  }
}

TEST(ScreenTextTest, APictureWithoutTextIsAnEmptyText) {
  testing::ScopedEnvironment english({{"LANGUAGE", "en"}});
  const std::vector<std::uint8_t> white(40 * 20 * 4 + 3, 255);  // extra bytes are ignored
  auto result = ScreenText::Read(white, 40, 20);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.Value(), "");
}

TEST(ScreenTextTest, SmallPicturesAreReadDoubled) {
  // The limit includes 2048, and one longer side is enough to turn doubling off, however short the
  // other is.
  EXPECT_TRUE(ScreenText::ReadsDoubled(1, 1));
  EXPECT_TRUE(ScreenText::ReadsDoubled(2048, 10));
  EXPECT_FALSE(ScreenText::ReadsDoubled(10, 2049));
  const std::vector<std::uint8_t> picture = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // 2 x 2 pixels become 4 x 4, each pixel a 2 x 2 square.
  std::vector<std::uint8_t> expected;
  for (int row : {0, 0, 1, 1}) {
    for (int column : {0, 0, 1, 1}) {
      // For row 1 and column 0 the index starts at (1 * 2 + 0) * 4 = 8, which copies the bytes 9
      // to 12.
      for (int b = 0; b < 4; ++b) expected.push_back(picture[(row * 2 + column) * 4 + b]);
    }
  }
  EXPECT_EQ(ScreenText::Doubled(picture, 2, 2), expected);
  EXPECT_EQ(ScreenText::Doubled(std::span(picture).first(4), 1, 1),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
  // A 2 x 2 picture needs 16 bytes; a short one throws here, whereas Read returns an error.
  EXPECT_THROW(ScreenText::Doubled(std::span(picture).first(15), 2, 2), std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
