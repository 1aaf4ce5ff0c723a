#include "platform/core/KnownFolders.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

class KnownFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  testing::TempFolder temp;
  const fs::path home = temp.Path();
};

TEST_F(KnownFoldersTest, DefaultsFollowTheHomeFolder) {
  EXPECT_EQ(KnownFolders::LocalAppData(), home / ".local" / "share");
  EXPECT_EQ(KnownFolders::Videos(), home / "Videos");
  EXPECT_EQ(KnownFolders::Pictures(), home / "Pictures");
  EXPECT_EQ(KnownFolders::Documents(), home / "Documents");
  EXPECT_EQ(KnownFolders::Desktop(), home / "Desktop");
  setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(KnownFolders::LocalAppData(), "/data/here");
}

TEST_F(KnownFoldersTest, UserDirsFileNamesVideosAndPictures) {
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                                                        "XDG_PICTURES_DIR=\"/srv/pictures\"\n"
                                                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  EXPECT_EQ(KnownFolders::Videos(), home / "Filme");
  EXPECT_EQ(KnownFolders::Pictures(), "/srv/pictures");
  EXPECT_EQ(KnownFolders::Documents(), home / "Dokumente");
  EXPECT_EQ(KnownFolders::Desktop(), home / "Schreibtisch");
}

}  // namespace
}  // namespace pelmorant
