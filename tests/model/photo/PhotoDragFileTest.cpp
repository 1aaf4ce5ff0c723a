/*
 * Checks the files written for dragging a photo out: how the file is named, in which new folder it
 * is put, and how old folders are cleared away. Each drag gets its own folder, whose name starts
 * with a zero-padded number, so sorting by name also sorts by age. Clean relies on that order, and
 * takes the removal as a function so that tests can make it fail.
 */
#include "model/photo/PhotoDragFile.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <system_error>

#include "model/data/NamePatterns.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

TEST(PhotoDragFileTest, NamesFollowTheOpenedFileOrTheTitle) {
  struct Case {
    std::optional<std::filesystem::path> Opened;
    std::optional<std::string> Title;
    std::string Name;
  };
  // An opened file wins over a title, and only its stem is kept. A missing, empty or blank title
  // falls back to a fixed name. Slashes in a title become underscores, so the name cannot lead out
  // of the drag folder.
  const Case cases[] = {
      {"C:/x/IMG_1.heic", std::nullopt, "IMG_1-edited.png"},
      {"/home/me/cat.png", "ignored", "cat-edited.png"},
      {std::nullopt, "  ", "Pelmorant photo.png"},
      {std::nullopt, std::nullopt, "Pelmorant photo.png"},
      {std::nullopt, "", "Pelmorant photo.png"},
      {std::nullopt, "Snapshot 3", "Snapshot 3.png"},
      {std::nullopt, "../../etc/x", ".._.._etc_x.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(PhotoDragFile::NameFor(c.Opened, c.Title), c.Name);
}

TEST(PhotoDragFileTest, NewPathsLieInAFreshDragFolderOf57Characters) {
  // Both calls get the same arguments, so what tells the two paths apart has to come from NewPath
  // itself.
  const std::filesystem::path first = PhotoDragFile::NewPath("/r", 42, "a.png");
  const std::filesystem::path second = PhotoDragFile::NewPath("/r", 42, "a.png");
  EXPECT_EQ(first.parent_path().parent_path(), "/r");
  EXPECT_EQ(first.filename(), "a.png");
  const std::string folder = first.parent_path().filename().string();
  // "drag-" takes 5 characters, the padded number 19, the hyphen 1 and the unique part 32,
  // together 57.
  EXPECT_EQ(folder.size(), 57u);
  EXPECT_TRUE(DragFolder::IsMatch(folder)) << folder;
  EXPECT_TRUE(folder.starts_with("drag-0000000000000000042-")) << folder;
  EXPECT_NE(first, second);
  EXPECT_TRUE(DragFolder::IsMatch(
      PhotoDragFile::NewPath("/r", 639'000'000'000'000'000, "a.png").parent_path().filename().string()));
}

TEST(PhotoDragFileTest, TheDefaultRootIsInTheRuntimeFolder) {
  const TempFolder runtime;
  // Declared after the folder, so it is destroyed first, while the folder it points to still
  // exists.
  const ScopedEnvironment environment{{"XDG_RUNTIME_DIR", runtime.Path().string()}};
  EXPECT_EQ(PhotoDragFile::DefaultRoot(), runtime / "pelmorant" / "Drag");
}

class PhotoDragFileCleanTest : public ::testing::Test {
 protected:
  // Makes drag folder number `n` (a larger n is newer) with a file inside.
  std::filesystem::path MakeDragFolder(int n) {
    // Age lies in the name alone, not in file times, which would hardly differ here. A second call
    // with the same n finds the folder there and returns the same path.
    const std::filesystem::path folder = root_ / fmt::format("drag-{:019}-{:032x}", 1000 + n, n);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "picture.png") << "png";
    return folder;
  }
  std::set<std::string> Left() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) names.insert(entry.path().filename().string());
    return names;
  }

  TempFolder temp_;
  // Built from temp_, which must therefore be declared before it. The folder itself does not exist
  // until MakeDragFolder creates it.
  std::filesystem::path root_ = temp_ / "Drag";
};

TEST_F(PhotoDragFileCleanTest, KeepsTheCurrentFolderAndTheNewestOthers) {
  std::vector<std::filesystem::path> older;
  for (int n = 1; n <= 5; ++n) older.push_back(MakeDragFolder(n));
  const std::filesystem::path current = MakeDragFolder(0) / "picture.png";  // oldest by name, yet current
  std::filesystem::create_directories(root_ / "drag-notes");
  // The 3 includes the current folder, so the two newest others, 5 and 4, stay and 1 to 3 go.
  // "drag-notes" does not have the form of a drag folder name and is neither counted nor removed.
  PhotoDragFile::Clean(root_, 3, current);
  EXPECT_EQ(Left(), (std::set<std::string>{current.parent_path().filename().string(), older[4].filename().string(),
                                           older[3].filename().string(), "drag-notes"}));
}

TEST_F(PhotoDragFileCleanTest, AMissingRootIsNothingToClean) {
  EXPECT_NO_THROW(PhotoDragFile::Clean(root_ / "missing", 3, "/nowhere/x.png"));
}

TEST_F(PhotoDragFileCleanTest, AFolderThatCannotBeRemovedIsLeftAndTheRestGo) {
  for (int n = 1; n <= 4; ++n) MakeDragFolder(n);
  const std::string stuck = MakeDragFolder(2).filename().string();
  const auto remover = [&](const std::filesystem::path& folder) {
    if (folder.filename() == stuck) {
      // Only this folder fails, with an error that Clean is expected to pass over before going on
      // with the rest.
      throw std::filesystem::filesystem_error("remove", folder, std::make_error_code(std::errc::permission_denied));
    }
    PhotoDragFile::RemoveFolder(folder);
  };
  // The current path lies outside the root but still takes the single place, so all four folders
  // are due for removal, even the newest.
  PhotoDragFile::Clean(root_, 1, "/elsewhere/x.png", remover);
  EXPECT_EQ(Left(), (std::set<std::string>{stuck}));
}

TEST_F(PhotoDragFileCleanTest, OtherRemovalFailuresReachTheCaller) {
  MakeDragFolder(1);
  MakeDragFolder(2);
  const auto remover = [](const std::filesystem::path& folder) {
    // Unlike a refused permission, a full disk is not an expected reason for a folder to stay, so
    // Clean must let it through.
    throw std::filesystem::filesystem_error("remove", folder, std::make_error_code(std::errc::no_space_on_device));
  };
  EXPECT_THROW(PhotoDragFile::Clean(root_, 1, "/elsewhere/x.png", remover), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace pelmorant
