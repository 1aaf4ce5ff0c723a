/*
 * Checks text recognition on pictures drawn in memory, and how the user's language settings choose
 * the recognizer's languages. Each test sets the environment variables it depends on before it
 * asks for languages or creates a recognizer, so that the machine's own LANGUAGE does not decide
 * the result. The reading tests need English recognition data to be installed.
 */
#include "platform/ocr/TextRecognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

TEST(TextRecognizerTest, ReadsTwoDrawnLinesInReadingOrder) {
  testing::ScopedEnvironment english({{"LANGUAGE", "en_GB"}});
  auto recognizer = TextRecognizer::TryCreateFromUserProfileLanguages();
  ASSERT_NE(recognizer, nullptr);
  Canvas2D canvas(640, 160);
  canvas.Clear(RgbaColor{1, 1, 1, 1});
  canvas.DrawText("Quarterly numbers look fine\nPlease send them by Friday", TextFormat(kUiFontFamily, 28),
                  RgbaColor{0, 0, 0, 1});
  auto pixels = canvas.Pixels();
  // RecognizeLines is told only width and height, so the rows must follow each other without
  // padding, at 640 * 4 = 2560 bytes each.
  ASSERT_EQ(canvas.Stride(), 640 * 4);
  EXPECT_EQ(recognizer->RecognizeLines(pixels, 640, 160),
            (std::vector<std::string>{"Quarterly numbers look fine", "Please send them by Friday"}));
}

TEST(TextRecognizerTest, APictureWithoutTextHasNoLines) {
  testing::ScopedEnvironment english({{"LANGUAGE", "en"}});
  auto recognizer = TextRecognizer::TryCreateFromUserProfileLanguages();
  ASSERT_NE(recognizer, nullptr);
  std::vector<std::uint8_t> white(64 * 32 * 4, 255);
  EXPECT_TRUE(recognizer->RecognizeLines(white, 64, 32).empty());
  // 64 * 32 * 4 is 8192 bytes. One byte less no longer covers the picture and is refused before it
  // can be read past its end.
  EXPECT_THROW(recognizer->RecognizeLines(std::span(white).first(white.size() - 1), 64, 32), std::invalid_argument);
}

TEST(TextRecognizerTest, TheUsersLanguagesBecomeRecognizerCodes) {
  struct Case {
    std::string Language, All, Messages, Lang;
    std::vector<std::string> Codes;
  };
  // In the first case LANGUAGE gives deu and eng, and LANG adds fra after them. The others show
  // that POSIX counts as English, that the region decides between the two Chinese codes, that an
  // unknown language is skipped, and that no setting gives no code rather than a default.
  const std::vector<Case> cases = {
      {"de_AT:en", "C.UTF-8", "", "fr_FR.UTF-8", {"deu", "eng", "fra"}},
      {"", "", "", "POSIX", {"eng"}},
      {"zh_TW:zh_CN", "", "sr_RS@latin", "", {"chi_tra", "chi_sim", "srp"}},
      {"xx_YY", "", "", "pt_BR.UTF-8", {"por"}},
      {"", "", "", "", {}},
  };
  for (const auto& c : cases) {
    testing::ScopedEnvironment environment(
        {{"LANGUAGE", c.Language}, {"LC_ALL", c.All}, {"LC_MESSAGES", c.Messages}, {"LANG", c.Lang}});
    EXPECT_EQ(TextRecognizer::UserProfileLanguages(), c.Codes) << c.Language << " " << c.Lang;
  }
}

TEST(TextRecognizerTest, NoInstalledLanguageGivesNoRecognizer) {
  testing::TempFolder empty;
  // English is asked for, but the data folder is empty, so the missing data is the only reason for
  // getting no recognizer.
  testing::ScopedEnvironment environment({{"LANGUAGE", "en"}, {"TESSDATA_PREFIX", empty.Path().string()}});
  EXPECT_EQ(TextRecognizer::DataFolder(), empty.Path());
  EXPECT_EQ(TextRecognizer::TryCreateFromUserProfileLanguages(), nullptr);
}

}  // namespace
}  // namespace pelmorant
