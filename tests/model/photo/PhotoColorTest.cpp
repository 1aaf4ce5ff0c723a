/*
 * Checks a colour of three byte channels: writing it as hex, reading it back from loosely typed
 * text, choosing a readable colour to set against it, and comparing and printing it. The tests are
 * independent of each other, and the larger ones run through a table of inputs and expected
 * results.
 */
#include "model/photo/PhotoColor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelmorant {
namespace {

TEST(PhotoColorTest, HexIsHashAndSixUpperCaseDigits) {
  EXPECT_EQ((PhotoColor{26, 26, 26}).Hex(), "#1A1A1A");
  EXPECT_EQ((PhotoColor{0, 0, 0}).Hex(), "#000000");
  EXPECT_EQ((PhotoColor{255, 136, 0}).Hex(), "#FF8800");
  EXPECT_EQ((PhotoColor{171, 205, 239}).Hex(), "#ABCDEF");
}

// An empty Text stands for a missing argument, which differs from an empty string. An empty Parsed
// means the text must be refused.
struct ParseCase {
  std::optional<std::string> Text;
  std::optional<PhotoColor> Parsed;
};

TEST(PhotoColorTest, TryParseHexReadsSixAndThreeDigitFormsAndRefusesTheRest) {
  // In the three-digit form each digit is doubled, so #abc reads as #AABBCC: 0xAA = 170, 0xBB =
  // 187, 0xCC = 204.
  const PhotoColor abc{170, 187, 204};
  const ParseCase cases[] = {
      {"#abc", abc},
      {"abc", abc},
      {"  #ABC  ", abc},
      {"\t#aAbBcC\n", abc},
      {"F80", PhotoColor{255, 136, 0}},
      {"#1A1A1A", PhotoColor{26, 26, 26}},
      {"#000000", PhotoColor{0, 0, 0}},
      {"ffffff", PhotoColor{255, 255, 255}},
      {"\xC2\xA0#abc\xE2\x80\x83", abc},  // no-break space and em space at the ends
      {"#abcd", std::nullopt},
      {"#12345g", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"##abc", std::nullopt},
      {"# abc", std::nullopt},
      {"ab c", std::nullopt},
      {"#1234567", std::nullopt},
      {"abc#", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.Text.value_or("(missing)"));
    // Starts with a value no case expects, so a refusal that left the output alone would show: a
    // refused text must set it to black.
    PhotoColor colour{1, 2, 3};
    const bool parsed =
        c.Text ? PhotoColor::TryParseHex(*c.Text, colour) : PhotoColor::TryParseHex(std::nullopt, colour);
    EXPECT_EQ(parsed, c.Parsed.has_value());
    EXPECT_EQ(colour, c.Parsed.value_or(PhotoColor{0, 0, 0}));
  }
}

TEST(PhotoColorTest, ContrastingIsDarkGreyAboveLuminance150AndWhiteOtherwise) {
  const PhotoColor dark{26, 26, 26}, white{255, 255, 255};
  // The limit itself still gets white, so greys 150 and 151 fall on different sides. Green weighs
  // most: pure green passes 150 alone, red and blue do not.
  const struct {
    PhotoColor Colour;
    PhotoColor Expected;
  } cases[] = {
      {white, dark},
      {PhotoColor{150, 150, 150}, white},  // luminance exactly 150
      {PhotoColor{151, 151, 151}, dark},
      {PhotoColor{255, 255, 0}, dark},  // yellow: 236.6
      {PhotoColor{0, 0, 255}, white},   // blue: 18.4
      {PhotoColor{0, 0, 0}, white},
      {PhotoColor{0, 255, 0}, dark},   // green: 182.4
      {PhotoColor{255, 0, 0}, white},  // red: 54.2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Colour.Hex());
    EXPECT_EQ(c.Colour.Contrasting(), c.Expected);
  }
}

TEST(PhotoColorTest, ComparesMemberByMember) {
  EXPECT_EQ((PhotoColor{1, 2, 3}), (PhotoColor{1, 2, 3}));
  EXPECT_NE((PhotoColor{1, 2, 3}), (PhotoColor{1, 2, 4}));
  EXPECT_EQ((PhotoColor{1, 2, 3}).ToString(), "PhotoColor { R = 1, G = 2, B = 3 }");
}

}  // namespace
}  // namespace pelmorant
