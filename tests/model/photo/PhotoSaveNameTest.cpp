/*
 * Checks the choice of a free file name for a saved picture. Numbered yields candidates in order,
 * and Next takes the first one that the caller's exists function does not report as taken.
 */
#include "model/photo/PhotoSaveName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::TempFolder;

TEST(PhotoSaveNameTest, NumberedCandidatesGoOnFromTwo) {
  std::vector<std::filesystem::path> first;
  // The first candidate has no number, so the second one is already called 2.
  auto name = PhotoSaveName::Numbered("/p", "cat", ".png").begin();
  for (int i = 0; i < 4; ++i, ++name) first.push_back(*name);
  EXPECT_EQ(first, (std::vector<std::filesystem::path>{"/p/cat.png", "/p/cat-2.png", "/p/cat-3.png", "/p/cat-4.png"}));
  // An empty folder gives a bare relative name.
  EXPECT_EQ(*PhotoSaveName::Numbered("", "Snapshot", ".jpg").begin(), "Snapshot.jpg");
}

TEST(PhotoSaveNameTest, NextSkipsTakenNamesBesideTheOpenedPicture) {
  const TempFolder folder;
  std::ofstream(folder / "photo-edited.png") << "x";
  const auto exists = [](const std::filesystem::path& path) { return std::filesystem::exists(path); };
  EXPECT_EQ(PhotoSaveName::Next(folder / "photo.jpeg", PhotoFormat::Png, exists), folder / "photo-edited-2.png");
  // The extension is part of the name, so the existing PNG does not block a JPEG.
  EXPECT_EQ(PhotoSaveName::Next(folder / "photo.jpeg", PhotoFormat::Jpeg, exists), folder / "photo-edited.jpg");
  // Names are compared exactly: a name that differs only in case is free.
  EXPECT_EQ(PhotoSaveName::Next(folder / "Photo.png", PhotoFormat::Png, exists), folder / "Photo-edited.png");
  EXPECT_EQ(PhotoSaveName::Next("cat.webp", PhotoFormat::Webp, exists), "cat-edited.webp");

  int asked = 0;
  // The first nine questions answer taken. The plain name is question one and "-2" question two,
  // so the tenth asks about "-10".
  const auto firstNineTaken = [&](const std::filesystem::path&) { return ++asked < 10; };
  EXPECT_EQ(PhotoSaveName::Next("/a/b.png", PhotoFormat::Png, firstNineTaken), "/a/b-edited-10.png");
}

}  // namespace
}  // namespace pelmorant
