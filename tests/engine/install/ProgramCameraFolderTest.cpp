#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/install/CameraInstall.h"
#include "platform/process/Programs.h"
#include "support/FakePrograms.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFakeProgram;

// The built program's "camera" folder, installed into a machine in a temporary folder: the real
// host registers the real library in that machine's registry; only modprobe is a fake.
class ProgramCameraFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFakeProgram(root_ / "sbin" / "modprobe", "exit 0\n"); }

  CameraInstall Install() const {
    return CameraInstall({.ProgramFiles = root_ / "opt",
                          .SystemConfig = root_ / "etc",
                          .Program = PELMORANT_PROGRAM,
                          .InstallPrefix = root_ / "prefix",
                          .ScratchFolder = root_ / "run",
                          .Modprobe = root_ / "sbin" / "modprobe"},
                         Elevation("/nonexistent/pkexec"));
  }

  const TempFolder root_;
  // The host finds the machine's registry through the settings folder override.
  const testing::ScopedEnvironment environment_{{"PELMORANT_SYSTEM_CONFIG", (root_ / "etc").string()},
                                                testing::ChildLeakCheckOptions()};
};

TEST_F(ProgramCameraFolderTest, HoldsExactlyTheCameraLibraryAndItsHost) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(PELMORANT_PROGRAM).parent_path() / "camera")) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"libpelmorant-camera.so", "pelmorant-camera-host"}));
}

TEST_F(ProgramCameraFolderTest, InstallsRegistersAndUninstallsWithTheRealHostAndLibrary) {
  ASSERT_EQ(Install().RunElevated(std::nullopt), 0);
  const fs::path current = root_ / "opt" / "Pelmorant" / "Camera";
  EXPECT_EQ(Install().RegisteredDll(), (current / "libpelmorant-camera.so").string());
  EXPECT_EQ(Install().OurFolder(), current);
  EXPECT_EQ(Install().InstalledVersion(), "3");

  EXPECT_EQ(RunProgram(current / "uninstall-camera.sh", {}), 0);
  EXPECT_EQ(Install().RegisteredDll(), std::nullopt);
  EXPECT_FALSE(fs::exists(current));
}

}  // namespace
}  // namespace pelmorant
