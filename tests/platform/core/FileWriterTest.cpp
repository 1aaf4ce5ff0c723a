#include "platform/core/FileWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/core/PlatformError.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

void WriteAll(FileWriter& writer, const std::string& text) {
  writer.Write(std::as_bytes(std::span(text.data(), text.size())));
  writer.Sync();
  writer.Close();
}

TEST(FileWriterTest, ACreatedFileIsNewAndNeverOverwritesAnother) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder / "drawing.png";
  FileWriter created(path, FileCreation::CreateNew);
  WriteAll(created, "first");
  EXPECT_EQ(testing::ReadText(path), "first");

  try {
    FileWriter again(path, FileCreation::CreateNew);
    FAIL() << "an existing file was opened";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.Code(), EEXIST);
  }
  EXPECT_EQ(testing::ReadText(path), "first");

  FileWriter replaced(path);
  WriteAll(replaced, "2");
  EXPECT_EQ(testing::ReadText(path), "2");
}

}  // namespace
}  // namespace pelmorant
