/*
 * Checks the failure text of loading a background picture for three bad files: one that does not
 * exist, one that is plain text under a PNG name, and one that is a real PNG cut short. Each text
 * has to begin with the bare file name, so the temporary folder's path cannot come first.
 */
#include "engine/background/BackgroundImage.h"

#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

TEST(BackgroundImageTest, MissingAndUnreadableFilesAreNamedWithoutTheirFolder) {
  const testing::TempFolder folder;
  testing::WriteText(folder / "notes.png", "not a picture");
  std::vector<std::uint8_t> pixels(8 * 8 * 4, 200);
  testing::WritePng(folder / "whole.png", 8, 8, pixels);
  const std::string png = testing::ReadText(folder / "whole.png");
  // Without its last 20 bytes the file still begins as a PNG, so its message names the format,
  // unlike that of notes.png.
  testing::WriteText(folder / "cut.png", png.substr(0, png.size() - 20));

  struct Case {
    const char* Name;
    std::string Start;  // the failure text starts so
  };
  for (const Case& c : {Case{"gone.png", "Background image not found: gone.png"},
                        Case{"notes.png", "\"notes.png\" cannot be read as an image: 0x0000004A Could not read the "
                                          "picture "},
                        Case{"cut.png", "\"cut.png\" cannot be read as an image: 0x0000004A Could not read the PNG "
                                        "picture "}}) {
    const auto result = BackgroundImage::Load(folder / c.Name);
    ASSERT_FALSE(result.Ok()) << c.Name;
    // rfind from position 0 can match only at the very start, and the rest of the text is left
    // free.
    EXPECT_EQ(result.Error()->rfind(c.Start, 0), 0u) << *result.Error();
  }
}

}  // namespace
}  // namespace pelmorant
