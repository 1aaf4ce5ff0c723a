#include "model/pets/PetLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// A starters folder with the pets "cat" (with a subfolder and a pipe beside its files) and "Dog",
// a folder without a manifest, one whose "pet.json" is a folder, and a loose file.
class PetLibraryTest : public ::testing::Test {
 protected:
  PetLibraryTest() {
    std::filesystem::create_directories(starters_ / "cat" / "extras");
    WriteText(starters_ / "cat" / "pet.json", "cat manifest");
    WriteText(starters_ / "cat" / "idle.gif", "new idle clip");
    WriteText(starters_ / "cat" / "extras" / "notes.txt", "not copied");
    EXPECT_EQ(::mkfifo((starters_ / "cat" / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(starters_ / "Dog");
    WriteText(starters_ / "Dog" / "pet.json", "dog manifest");
    std::filesystem::create_directories(starters_ / "empty");
    std::filesystem::create_directories(starters_ / "bird" / "pet.json");
    WriteText(starters_ / "loose.json", "a file");
  }

  TempFolder folder_;
  const std::filesystem::path starters_ = folder_ / "pets";
  const std::filesystem::path installed_ = folder_ / "data" / "Pets";
};

TEST_F(PetLibraryTest, StartersAreTheSubfoldersWithAManifestSortedOrdinally) {
  EXPECT_EQ(PetLibrary::Starters(starters_), (std::vector<std::string>{"Dog", "cat"}));
  EXPECT_TRUE(PetLibrary::Starters(folder_ / "missing").empty());
  EXPECT_TRUE(PetLibrary::Starters(starters_ / "loose.json").empty());
}

TEST_F(PetLibraryTest, InstallCopiesTheStartersFilesAndGivesItsManifest) {
  const Result<std::string> result = PetLibrary::Install(starters_, "cat", installed_);
  ASSERT_TRUE(result.Ok()) << *result.Error();
  EXPECT_EQ(result.Value(), (installed_ / "cat" / "pet.json").string());
  EXPECT_EQ(ReadText(installed_ / "cat" / "pet.json"), "cat manifest");
  EXPECT_EQ(ReadText(installed_ / "cat" / "idle.gif"), "new idle clip");
  EXPECT_FALSE(std::filesystem::exists(installed_ / "cat" / "extras"));
  EXPECT_FALSE(std::filesystem::exists(installed_ / "cat" / "pipe")) << "only regular files are copied";
  EXPECT_FALSE(std::filesystem::exists(installed_ / "cat" / "idle.gif.new"));
}

TEST_F(PetLibraryTest, ReinstallingReplacesFilesWhileAReaderKeepsTheOldWhole) {
  std::filesystem::create_directories(installed_ / "cat");
  WriteText(installed_ / "cat" / "idle.gif", "old idle clip, longer than the new one");
  std::ifstream reader(installed_ / "cat" / "idle.gif", std::ios::binary);

  ASSERT_TRUE(PetLibrary::Install(starters_, "cat", installed_).Ok());

  EXPECT_EQ(ReadText(installed_ / "cat" / "idle.gif"), "new idle clip");
  const std::string stillRead((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stillRead, "old idle clip, longer than the new one");
}

TEST_F(PetLibraryTest, OnlyAListedStarterIsInstalled) {
  for (const std::string name : {"Cat", "empty", "bird", "..", "cat/..", "../pets/cat", "", "loose.json"}) {
    const Result<std::string> result = PetLibrary::Install(starters_, name, installed_);
    EXPECT_EQ(result.Error(), "There is no starter pet called \"" + name + "\".") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(installed_));
}

TEST_F(PetLibraryTest, ACopyThatFailsSaysWhereTo) {
  WriteText(folder_ / "blocked", "a file where the pets folder should be");
  const Result<std::string> result = PetLibrary::Install(starters_, "cat", folder_ / "blocked");
  EXPECT_EQ(result.Error(),
            "Could not copy the Cat pet into " + (folder_ / "blocked" / "cat").string() + ": Not a directory");
}

TEST(PetLibraryStartersOfFilesTest, AreTheTopLevelFoldersThatHoldAManifest) {
  const std::vector<std::string> paths = {"dog/pet.json",      "dog/idle.webp",    "Cat/pet.json",
                                          "cat/pet.json",      "deep/er/pet.json", "pet.json",
                                          "bird/pet.json.bak", "bird/notes.txt",   "/pet.json"};
  EXPECT_EQ(PetLibrary::Starters(paths), (std::vector<std::string>{"Cat", "cat", "dog"}));
  EXPECT_TRUE(PetLibrary::Starters(std::vector<std::string>{}).empty());
}

TEST(PetLibraryTitleTest, UpperCasesTheFirstCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"cat", "Cat"}, {"walkLeft", "WalkLeft"}, {"\xC3\xA9lan", "\xC3\x89lan"}};
  for (const auto& [name, title] : cases) EXPECT_EQ(PetLibrary::Title(name), title) << name;
}

}  // namespace
}  // namespace pelmorant
