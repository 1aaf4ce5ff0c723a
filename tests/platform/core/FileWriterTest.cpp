#include "platform/core/FileWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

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

TEST(FileWriterTest, ANewFileTakesNoNameInUseAndLeavesNothingWhenWritingFails) {
  testing::TempFolder folder;
  std::filesystem::create_directory(folder / "taken");
  std::filesystem::create_symlink(folder / "nowhere", folder / "link");
  const std::string text = "0123456789abcdef";
  for (const char* name : {"taken", "link"}) {
    try {
      WriteNewFile(folder / name, std::as_bytes(std::span(text.data(), text.size())));
      FAIL() << name << " was written";
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.Code(), EEXIST) << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));

  // A file size limit fails the write part way (root ignores permissions, not this limit).
  const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit small{4, limit.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(WriteNewFile(folder / "big", std::as_bytes(std::span(text.data(), text.size()))), PlatformError);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(std::filesystem::exists(folder / "big"));
}

}  // namespace
}  // namespace pelmorant
