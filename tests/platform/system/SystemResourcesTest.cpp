#include "platform/system/SystemResources.h"

#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::TempFolder;
using testing::WriteText;

TEST(SystemResourcesTest, AvailableMemoryIsThePhysicalMemoryWithoutALimit) {
  const TempFolder groups;
  WriteText(groups / "self-cgroup", "0::/\n");
  const ControlGroupFiles files{.Mount = groups / "fs", .ProcessGroups = groups / "self-cgroup"};
  EXPECT_EQ(SystemResources::MemoryLimitBytes(files), std::nullopt);
  EXPECT_GT(SystemResources::PhysicalMemoryBytes(), 0);
  EXPECT_EQ(SystemResources::AvailableMemoryBytes(files), SystemResources::PhysicalMemoryBytes());
  EXPECT_EQ(SystemResources::MemoryLimitBytes({.Mount = groups / "fs", .ProcessGroups = groups / "none"}),
            std::nullopt);
}

TEST(SystemResourcesTest, ALimitAboveThePhysicalMemoryLeavesThePhysicalMemory) {
  const TempFolder groups;
  WriteText(groups / "self-cgroup", "4:memory:/\n");
  WriteText(groups / "fs" / "memory" / "memory.limit_in_bytes", "9223372036854771712\n");
  const ControlGroupFiles files{.Mount = groups / "fs", .ProcessGroups = groups / "self-cgroup"};
  EXPECT_EQ(SystemResources::MemoryLimitBytes(files), 9223372036854771712);
  EXPECT_EQ(SystemResources::AvailableMemoryBytes(files), SystemResources::PhysicalMemoryBytes());
}

TEST(SystemResourcesTest, FreeSpaceIsReadAtTheNearestFolderThatExists) {
  const TempFolder folder;
  EXPECT_TRUE(SystemResources::FreeDiskBytes(folder / "not" / "made" / "yet").has_value());
  EXPECT_EQ(SystemResources::FreeDiskBytes(""), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
