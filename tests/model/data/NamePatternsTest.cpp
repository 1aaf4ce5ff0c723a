#include "model/data/NamePatterns.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmorant {
namespace {

struct Case {
  bool (*isMatch)(std::string_view);
  const char* patternName;
  std::string text;
  bool matches;
};

TEST(NamePatternsTest, EachPatternMatchesOnlyWholeTextsOfItsForm) {
  const std::string digits19 = "0638812345678901234";
  const std::string guid = "0123456789abcdef0123456789abcdef";
  const Case cases[] = {
      {&FolderName::IsMatch, "FolderName", "ai", true},
      {&FolderName::IsMatch, "FolderName", "600f16036f92", true},
      {&FolderName::IsMatch, "FolderName", "_x-1.2", true},
      {&FolderName::IsMatch, "FolderName", "-", true},
      {&FolderName::IsMatch, "FolderName", "", false},
      {&FolderName::IsMatch, "FolderName", ".", false},
      {&FolderName::IsMatch, "FolderName", "..", false},
      {&FolderName::IsMatch, "FolderName", ".hidden", false},
      {&FolderName::IsMatch, "FolderName", "a b", false},
      {&FolderName::IsMatch, "FolderName", "a/b", false},
      {&FolderName::IsMatch, "FolderName", "ai\n", false},
      {&FolderName::IsMatch, "FolderName", "caf\xc3\xa9", false},
      {&Sha256Hex::IsMatch, "Sha256Hex", std::string(64, 'a'), true},
      {&Sha256Hex::IsMatch, "Sha256Hex", "ABCDEF" + std::string(58, '0'), true},
      {&Sha256Hex::IsMatch, "Sha256Hex", std::string(63, 'a'), false},
      {&Sha256Hex::IsMatch, "Sha256Hex", std::string(65, 'a'), false},
      {&Sha256Hex::IsMatch, "Sha256Hex", "g" + std::string(63, 'a'), false},
      {&DragFolder::IsMatch, "DragFolder", "drag-" + digits19 + "-" + guid, true},
      {&DragFolder::IsMatch, "DragFolder", "drag-" + digits19.substr(1) + "-" + guid, false},
      {&DragFolder::IsMatch, "DragFolder", "drag-" + digits19 + "-" + "0123456789ABCDEF0123456789abcdef", false},
      {&DragFolder::IsMatch, "DragFolder", "xdrag-" + digits19 + "-" + guid, false},
      {&DragFolder::IsMatch, "DragFolder", "drag-" + digits19 + "-" + guid + "0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.isMatch(c.text), c.matches) << c.patternName << " \"" << c.text << "\"";
  }
  EXPECT_EQ(("drag-" + digits19 + "-" + guid).size(), 57u);
}

}  // namespace
}  // namespace pelmorant
