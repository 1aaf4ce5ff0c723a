/*
 * Checks that a reading gives the mount point and free bytes of the volume a folder is on, and
 * that a failure is carried inside the reading instead of being thrown.
 */
#include "platform/files/FreeSpace.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace pelmorant {
namespace {

TEST(FreeSpaceTest, AFolderReadsItsVolumesMountPointAndFreeBytes) {
  testing::TempFolder folder;
  const FreeSpaceReading reading = ReadFreeSpace(folder.Path());
  ASSERT_EQ(reading.Error, std::nullopt);
  EXPECT_GT(reading.FreeBytes, 0);
  // The mount point differs between machines, so it only has to be a prefix of the folder's path.
  EXPECT_TRUE(folder.Path().string().starts_with(reading.Volume)) << reading.Volume;
  EXPECT_EQ(ReadFreeSpace("/").Volume, "/");
}

TEST(FreeSpaceTest, AMissingFolderGivesTheSystemsReason) {
  testing::TempFolder folder;
  const FreeSpaceReading reading = ReadFreeSpace(folder / "missing");
  EXPECT_EQ(reading.Error, "No such file or directory");
  EXPECT_EQ(reading.FreeBytes, 0);
}

}  // namespace
}  // namespace pelmorant
