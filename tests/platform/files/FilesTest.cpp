/*
 * Checks the file helpers against real files, with a temporary folder of its own for each test so
 * that none depends on what another left behind. Contents are mostly set up with WriteText and
 * read back with ReadText, which keeps the helper under test from vouching for itself. Failures
 * are expected as PlatformError, and some tests look at its call name or errno code to tell one
 * refusal from another. Several tests also read the files again after a refusal, to show that it
 * left them as they were.
 */
#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/PlatformError.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

TEST(FilesTest, ReadsWholeFilesAndTellsAMissingOneFromAFailure) {
  const TempFolder folder;
  // Large enough that one small buffer cannot hold it, with a zero byte inside. A reader that
  // treated the contents as a C string would stop after 123,456 bytes, and the comparison would
  // fail.
  std::string big(200'000, 'x');
  big[123'456] = '\0';
  WriteText(folder / "big", big);
  EXPECT_EQ(ReadFileIfExists(folder / "big"), big);
  EXPECT_EQ(ReadFileIfExists(folder / "none"), std::nullopt);
  EXPECT_EQ(ReadFileIfExists(folder / "none" / "deeper"), std::nullopt);
  // A path below a regular file fails with ENOTDIR rather than ENOENT, and that has to count as
  // missing too.
  EXPECT_EQ(ReadFileIfExists(folder / "big" / "under-a-file"), std::nullopt);
  try {
    // Linux lets a folder be opened for reading and fails only at the read, which is why the error
    // names that call.
    ReadFileIfExists(folder.Path());
    FAIL() << "a folder was read";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.Call(), "read");
    EXPECT_EQ(SystemMessage(error.Code()), "Is a directory");
  }
}

TEST(FilesTest, WriteFileCreatesOrEmptiesItsFile) {
  const TempFolder folder;
  WriteFile(folder / "f", "a longer first text");
  // The second text is shorter on purpose: without emptying the file first, the result would be
  // "shortger first text".
  WriteFile(folder / "f", "short");
  EXPECT_EQ(ReadText(folder / "f"), "short");
  EXPECT_THROW(WriteFile(folder / "no" / "f", "x"), PlatformError);
}

TEST(FilesTest, AnEmptyFileIsMadeOrEmptiedButNeverThroughALink) {
  const TempFolder folder;
  MakeEmptyFileNoFollow(folder / "part");
  EXPECT_EQ(ReadText(folder / "part"), "");
  WriteText(folder / "part", "left over");
  MakeEmptyFileNoFollow(folder / "part");
  EXPECT_EQ(ReadText(folder / "part"), "");
  WriteText(folder / "precious", "keep");
  // The link points at a file with contents, so a call that followed it would empty that file. The
  // last check of this test would notice.
  std::filesystem::create_symlink(folder / "precious", folder / "link");
  // ELOOP is what open gives for a link it was told not to follow, and EISDIR is what it gives for
  // a folder opened for writing.
  const struct {
    const char* Name;
    int Code;
  } refused[] = {{"link", ELOOP}, {"dir", EISDIR}};
  std::filesystem::create_directory(folder / "dir");
  for (const auto& c : refused) {
    try {
      MakeEmptyFileNoFollow(folder / c.Name);
      ADD_FAILURE() << c.Name << " was opened";
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.Code(), c.Code) << c.Name;
    }
  }
  EXPECT_EQ(ReadText(folder / "precious"), "keep");
}

TEST(FilesTest, ReplaceFileMovesTheNewDocumentOverTheOld) {
  const TempFolder folder;
  WriteText(folder / "doc", "old");
  WriteText(folder / "doc.tmp", "new");
  ReplaceFile(folder / "doc.tmp", folder / "doc");
  EXPECT_EQ(ReadText(folder / "doc"), "new");
  EXPECT_FALSE(std::filesystem::exists(folder / "doc.tmp"));

  WriteText(folder / "doc.tmp", "newer");
  std::filesystem::create_directories(folder / "dir" / "inside");
  // A file cannot be renamed over a folder. The refused attempt must leave the source in place,
  // still holding "newer".
  EXPECT_THROW(ReplaceFile(folder / "doc.tmp", folder / "dir"), PlatformError);
  EXPECT_EQ(ReadText(folder / "doc.tmp"), "newer");
  EXPECT_THROW(ReplaceFile(folder / "gone.tmp", folder / "doc"), PlatformError);
  EXPECT_EQ(ReadText(folder / "doc"), "new");
}

TEST(FilesTest, MoveNoReplaceMovesButNeverOverwrites) {
  const TempFolder folder;
  WriteText(folder / "a", "first");
  WriteText(folder / "b", "second");
  try {
    MoveNoReplace(folder / "a", folder / "b");
    FAIL() << "an existing file was replaced";
  } catch (const PlatformError& error) {
    // renameat2 can check for an existing target and move in one step, so no other process can
    // create the target in between.
    EXPECT_EQ(error.Call(), "renameat2");
    EXPECT_EQ(error.Code(), EEXIST);
  }
  EXPECT_EQ(ReadText(folder / "b"), "second");
  MoveNoReplace(folder / "a", folder / "c");
  EXPECT_FALSE(std::filesystem::exists(folder / "a"));
  EXPECT_EQ(ReadText(folder / "c"), "first");
}

TEST(FilesTest, MoveNoReplaceIfPresentTellsAMissingSourceFromAFailure) {
  const TempFolder folder;
  EXPECT_FALSE(MoveNoReplaceIfPresent(folder / "missing", folder / "b"));
  WriteText(folder / "a", "first");
  WriteText(folder / "b", "second");
  // The source exists here and the target is taken, so this is an exception. False is kept for a
  // missing source, and the source must survive for the next move.
  EXPECT_THROW(MoveNoReplaceIfPresent(folder / "a", folder / "b"), PlatformError);
  EXPECT_TRUE(MoveNoReplaceIfPresent(folder / "a", folder / "c"));
  EXPECT_EQ(ReadText(folder / "c"), "first");
}

}  // namespace
}  // namespace pelmorant
