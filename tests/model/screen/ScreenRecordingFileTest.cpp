/*
 * Checks how a recording's path is built from a folder and a start time, with real entries in a
 * temporary folder standing for names already taken.
 */
#include "model/screen/ScreenRecordingFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "model/time/Ticks.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

// The 250 milliseconds must not show in the name, which stops at whole seconds; the 999 used
// further down shows that they are not rounded up either.
const std::int64_t kMarchFirst = FromCivil(CivilTime{2025, 3, 1, 9, 5, 7, 250});

void Touch(const fs::path& path) { std::ofstream(path).put('x'); }

TEST(ScreenRecordingFileTest, ThePlainNameWhenItIsFree) {
  testing::TempFolder folder;
  EXPECT_EQ(ScreenRecordingFile::PathFor(folder.Path(), kMarchFirst), folder / "Pelmorant 2025-03-01 09-05-07.mp4");
  EXPECT_EQ(ScreenRecordingFile::PathFor(folder.Path(), FromCivil(CivilTime{2025, 12, 31, 23, 59, 59, 999})),
            folder / "Pelmorant 2025-12-31 23-59-59.mp4");
}

TEST(ScreenRecordingFileTest, CountsOnFromTwoPastTakenNames) {
  testing::TempFolder folder;
  Touch(folder / "Pelmorant 2025-03-01 09-05-07.mp4");
  Touch(folder / "Pelmorant 2025-03-01 09-05-07 (2).mp4");
  EXPECT_EQ(ScreenRecordingFile::PathFor(folder.Path(), kMarchFirst), folder / "Pelmorant 2025-03-01 09-05-07 (3).mp4");
}

TEST(ScreenRecordingFileTest, AFolderOrALinkWithTheNameTakesItToo) {
  testing::TempFolder folder;
  fs::create_directory(folder / "Pelmorant 2025-03-01 09-05-07.mp4");
  // The link's target does not exist, so an existence check that follows links would call this
  // name free.
  fs::create_symlink(folder / "nowhere", folder / "Pelmorant 2025-03-01 09-05-07 (2).mp4");
  EXPECT_EQ(ScreenRecordingFile::PathFor(folder.Path(), kMarchFirst), folder / "Pelmorant 2025-03-01 09-05-07 (3).mp4");
}

}  // namespace
}  // namespace pelmorant
