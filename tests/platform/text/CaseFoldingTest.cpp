#include "platform/text/CaseFolding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace pelmorant {
namespace {

TEST(CaseFoldingTest, FoldsOneCharacterForOneInEveryLocale) {
  const struct {
    std::string Text, Folded;
  } cases[] = {
      {"Fix GRAMMAR 12", "fix grammar 12"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                                                // ÉTÉ
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"},  // Greek
      {"I", "i"},                                // the same in a Turkish locale
      {"\xC3\x9F", "\xC3\x9F"},                  // ß stays one character
      {"\xE1\xBA\x9E", "\xC3\x9F"},              // capital sharp s
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
      {"\xFF", "\xEF\xBF\xBD"},                  // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(FoldCase(c.Text), c.Folded) << c.Text;
  EXPECT_TRUE(EqualsIgnoringCase("More Professional", "more PROFESSIONAL"));
  EXPECT_FALSE(EqualsIgnoringCase("Strasse",
                                  "Stra\xC3\x9F"
                                  "e"));
  EXPECT_FALSE(EqualsIgnoringCase("a", "a "));
}

TEST(CaseFoldingTest, UpperCaseFirstChangesOnlyTheFirstCharacter) {
  const struct {
    std::string Text, Upper;
  } cases[] = {
      {"", ""},
      {"cat", "Cat"},
      {"walkLeft", "WalkLeft"},
      {"Dog", "Dog"},
      {"9lives", "9lives"},
      {"\xC3\xA9cureuil", "\xC3\x89cureuil"},      // écureuil: a two-byte first character
      {"\xF0\x90\x90\xA8x", "\xF0\x90\x90\x80x"},  // Deseret, outside the BMP
      {"\xFFab", "\xFFab"},                        // not UTF-8: left as it is
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCaseFirst(c.Text), c.Upper) << c.Text;
}

TEST(CaseFoldingTest, UpperCaseMapsEveryCharacterTheSameInEveryLocale) {
  const struct {
    std::string Text, Upper;
  } cases[] = {
      {"#80ffaa0b", "#80FFAA0B"},
      {"i", "I"},                                  // the same in a Turkish locale
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // été
      {"\xC3\x9F", "\xC3\x9F"},                    // ß has no one-character upper case
      {"a\xFF", "A\xEF\xBF\xBD"},                  // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCase(c.Text), c.Upper) << c.Text;
}

TEST(CaseFoldingTest, LowercaseLettersAreTheirGeneralCategoryOnly) {
  const struct {
    char32_t Character;
    bool Lower;
  } cases[] = {
      {U'a', true},       {U'\u00E9', true},  {U'\u00DF', true}, {U'\u03C3', true}, {U'\U0001D41A', true},
      {U'A', false},      {U'\u00C9', false}, {U'1', false},     {U' ', false},     {U'\u01C5', false},  // title case
      {U'\u02B0', false},  // a modifier letter
      {U'\u4E00', false},  // a letter without case
  };
  for (const auto& c : cases) EXPECT_EQ(IsLowercaseLetter(c.Character), c.Lower) << std::hex << unsigned(c.Character);
}

}  // namespace
}  // namespace pelmorant
