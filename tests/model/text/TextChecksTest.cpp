#include "model/text/TextChecks.h"

#include <tuple>

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

TEST(TextChecksTest, BlankIsEmptyOrOnlyWhiteSpace) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n\v\f"));
  EXPECT_TRUE(IsBlank("\xC2\xA0\xE2\x80\x83\xE3\x80\x80"));  // no-break, em and ideographic spaces
  EXPECT_FALSE(IsBlank(" a "));
  EXPECT_FALSE(IsBlank("\xE2\x80\x8B"));  // zero-width space is not white space
  EXPECT_FALSE(IsBlank("\xC2"));          // a cut sequence
  EXPECT_FALSE(IsBlank(std::string_view("\0", 1)));
}

TEST(TextChecksTest, TrimRemovesWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  usb \t", "usb"},
      {"\xC2\xA0USB Camera\xE3\x80\x80\n", "USB Camera"},
      {" a b ", "a b"},
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
      {" \r\n", ""},
      {"", ""},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(TrimWhiteSpace(text), trimmed) << text;
}

TEST(TextChecksTest, ContainsIgnoresTheCaseOfAsciiLettersOnly) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"OBS Virtual Camera", "virtual", true}, {"USB Camera", "CAMERA", true}, {"USB Camera", "", true},
      {"Cam", "Camera", false},                {"ÉCRAN", "écran", false},    {"abc", "bd", false},
  };
  for (const auto& [text, part, contains] : cases) EXPECT_EQ(ContainsIgnoringCase(text, part), contains) << text;
}

}  // namespace
}  // namespace pelmorant
