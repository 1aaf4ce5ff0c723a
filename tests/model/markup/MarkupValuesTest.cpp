/*
 * Checks the small value rules that the markup messages rest on: cleaning names and texts,
 * snapping sizes, rounding numbers, writing colours, and accepting join codes, session tokens and
 * close codes. The functions are called directly, without a session, and hold no state between
 * calls that these tests rely on. Each test is mainly a table of inputs and expected results, with
 * rows placed on both sides of a limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "model/markup/JoinCode.h"
#include "model/markup/MarkupCloseCodes.h"
#include "model/markup/MarkupWire.h"
#include "model/markup/SessionToken.h"

namespace pelmorant {
namespace {

// At two units in one character, it shows whether a cut at a limit would split a character.
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units

std::string Letters(std::size_t count) { return std::string(count, 'a'); }

// Controls are dropped without leaving a space, so a tab between two words joins them. Trimming
// also applies after the cut: 39 letters and " b" are cut to 40 units, and the space now at the
// end goes too.
TEST(MarkupWireTest, NameDropsControlsTrimsAndKeeps40UnitsOfWholeCharacters) {
  // Some literals are split because a hexadecimal escape takes in every hex digit that follows:
  // "\x7FA" would be read as one escape, not as U+007F and an A.
  const struct {
    std::string Name, Expected;
  } cases[] = {
      {"  Ann\tLee  ", "AnnLee"},
      {Letters(45), Letters(40)},
      {Letters(39) + kEmoji, Letters(39)},  // the emoji would straddle the 40th unit
      {Letters(38) + kEmoji + "b", Letters(38) + kEmoji},
      {Letters(39) + " b", Letters(39)},  // the cut ends on a space, trimmed
      {"  ", ""},
      {"\x7F"
       "A\xC2\x85"
       "b\xC2\x9F",
       "Ab"},  // U+007F, U+0085, U+009F
      {"\xC2\xA0"
       "Ann\xC2\xA0"
       "Lee\xE3\x80\x80",
       "Ann\xC2\xA0"
       "Lee"},  // no-break and wide spaces trimmed
      {"Zo\xC3\xAB", "Zo\xC3\xAB"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupWire::Name(c.Name), c.Expected) << c.Name;
}

// Unlike a name, a text keeps its outer spaces and its line feeds; the carriage return, the tab
// and the bell are dropped.
TEST(MarkupWireTest, TextKeepsLineFeedsAnd500UnitsOfWholeCharactersWithoutTrimming) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"one\r\ntwo", "one\ntwo"},
      {"\ttab and bell\x07", "tab and bell"},
      {"  spaced  ", "  spaced  "},
      {Letters(505), Letters(500)},
      {Letters(499) + kEmoji, Letters(499)},
      {Letters(498) + kEmoji, Letters(498) + kEmoji},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupWire::Text(c.Text), c.Expected) << c.Text;
}

// The same rule for whole characters: 19 letters plus the emoji would be 21 units, so the emoji is
// left out.
TEST(MarkupWireTest, PaletteNameKeeps20UnitsOfWholeCharacters) {
  EXPECT_EQ(MarkupWire::PaletteName(Letters(25)), Letters(20));
  EXPECT_EQ(MarkupWire::PaletteName(Letters(19) + kEmoji), Letters(19));
  EXPECT_EQ(MarkupWire::PaletteName("Orange"), "Orange");
}

// Halves go up to the next step: 18 / 4 = 4.5 becomes 5 and gives 20, where rounding to even would
// give 16. Sizes outside 12 to 120 are clamped, and NaN gives the smallest size.
TEST(MarkupWireTest, TextSizeClampsAndSnapsToStepsOfFour) {
  const struct {
    float Size, Expected;
  } cases[] = {
      {0, 12},  {12, 12},   {13, 12},   {14, 16},   {18, 20},      {19.9f, 20}, {31, 32},
      {32, 32}, {118, 120}, {120, 120}, {200, 120}, {10'000, 120}, {NAN, 12},   {-5, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupWire::TextSize(c.Size), c.Expected) << c.Size;
}

// Number 12 is past the palette, which ends at 11, and falls back to the colour of number 0.
TEST(MarkupWireTest, RgbIsUpperCaseHexadecimalOfTheInkColour) {
  const struct {
    std::int32_t Color;
    std::string_view Expected;
  } cases[] = {{0, "#FF1E1E"}, {1, "#FFD60A"}, {4, "#000000"}, {10, "#8B5A2B"}, {11, "#8C8C8C"}, {12, "#FF1E1E"}};
  for (const auto& c : cases) EXPECT_EQ(MarkupWire::Rgb(static_cast<InkColor>(c.Color)), c.Expected) << c.Color;
}

// The value is scaled first, then a tie goes to the even neighbour: 0.03125 x 10,000 = 312.5 gives
// 312, while 0.09375 gives 937.5 and so 938. The tied inputs are exact in binary, so they are true
// halves and not near misses.
TEST(MarkupWireTest, RoundsHalvesToEvenOnTheScaledValue) {
  const struct {
    double Value;
    int Decimals;
    double Expected;
  } cases[] = {
      {0.03125, 4, 0.0312}, {0.09375, 4, 0.0938}, {2.25, 1, 2.2}, {2.75, 1, 2.8},
      {1.23456, 3, 1.235},  {0.5, 0, 0},          {1.5, 0, 2},    {4.0, 1, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupWire::Round(c.Value, c.Decimals), c.Expected) << c.Value;

  // Coordinates are clamped to 0 to 1 and rounded to 4 decimals; NaN becomes 0.
  const struct {
    double Value, Expected;
  } coordinates[] = {{-0.5, 0}, {1.5, 1}, {NAN, 0}, {0.03125, 0.0312}, {1, 1}, {0, 0}};
  for (const auto& c : coordinates) EXPECT_EQ(MarkupWire::Coordinate(c.Value), c.Expected) << c.Value;
}

// I, L, O, 0 and 1 are not in the alphabet, nor are lower-case letters. The last row is six bytes
// long but only five characters, so a check of the byte length alone would let it through.
TEST(JoinCodeTest, IsValidForSixCharactersOfTheAlphabet) {
  const struct {
    std::string_view Code;
    bool Expected;
  } cases[] = {
      {"ABC234", true},
      {"23456Z", true},
      {"HJKMNP", true},
      {"QRSTUV", true},
      {"WXY789", true},
      {"abc234", false},
      {"ABC23", false},
      {"ABC2345", false},
      {"ABCI23", false},
      {"ABC023", false},
      {"ABCL23", false},
      {"ABCO23", false},
      {"ABC123", false},
      {"", false},
      {"ABC 23", false},
      {"ABC\xC3\x84"
       "2",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinCode::IsValid(c.Code), c.Expected) << c.Code;
}

TEST(SessionTokenTest, IsValidForTheSessionIdAFullStopAnd32LowerCaseDigits) {
  // 36 characters of session id, the full stop and 32 digits make 69. Most refused rows keep that
  // length, so they fail on form alone: one moves a hyphen by a place, another ends in a space.
  const std::string valid = "0123abcd-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef";
  ASSERT_EQ(valid.size(), 69u);
  const struct {
    std::string Token;
    bool Expected;
  } cases[] = {
      {valid, true},
      {"0123ABCD-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef", false},
      {valid.substr(0, 68), false},
      {valid + "0", false},
      {"0123abcd-4567-89ab-cdef-0123456789ab-0123456789abcdef0123456789abcdef", false},
      {"0123abcd4-567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef", false},
      {"0123abcg-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef", false},
      {"0123abcd-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcde ", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionToken::IsValid(c.Token), c.Expected) << c.Token;
}

TEST(MarkupCloseCodesTest, EightCodesHaveTextsAndEveryOtherEndIsALostConnection) {
  const struct {
    std::int32_t Code;
    // Codes without a text of their own give nullopt, including 4000 and 4412 just outside the
    // listed range. The text for a lost connection is a separate constant that Text does not
    // return.
    std::optional<std::string_view> Expected;
  } cases[] = {
      {4001, "The Markup Session ended."},
      {4403, "The Host turned you away."},
      {4404, "That Join Code didn't work. Check it with the Host."},
      {4408, "The Host didn't answer in time. You can ask to join again."},
      {4409, "The Markup Session is full."},
      {4410, "The Host removed you. You can ask to join again."},
      {4411, "You were away too long. You can ask to join again."},
      {4429, "Too many wrong Join Codes. Wait a minute, then try again."},
      {0, std::nullopt},
      {1000, std::nullopt},
      {1006, std::nullopt},
      {4000, std::nullopt},
      {4412, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupCloseCodes::Text(c.Code), c.Expected) << c.Code;
  EXPECT_EQ(MarkupCloseCodes::kLostText, "The connection was lost.");
}

}  // namespace
}  // namespace pelmorant
