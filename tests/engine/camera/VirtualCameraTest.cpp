/*
 * Runs the virtual camera against a shell script that stands in for the camera host, and checks
 * who may own the camera and which host process is alive. The script reports its arguments through
 * a pipe, so a line read there proves that the host has started, and the pid file in the runtime
 * folder leads to its process. A test therefore reads the pipe after a successful create before it
 * looks up the host or disposes of the camera. One test forks, as ownership has to hold between
 * processes too.
 */
#include "engine/camera/VirtualCamera.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/core/PlatformError.h"
#include "platform/core/RuntimeFolder.h"
#include "support/FakePrograms.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LinePipe;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteFakeProgram;
using testing::WriteText;

// A runtime folder and a fake camera host that reports its arguments through a pipe, then
// serves until it is ended.
class VirtualCameraTest : public ::testing::Test {
 protected:
  VirtualCameraTest() : pipe_(root_ / "pipe") {
    fs::create_directory(root_ / "run", root_.Path());
    // Sets the mode to exactly 0700, whatever the folder took over from root_ when it was created.
    fs::permissions(root_ / "run", fs::perms::owner_all);
    // With exec, sleep takes the shell's place under the same pid, so ending the started process
    // ends the sleep as well and leaves no child behind.
    WriteFakeProgram(root_ / "host", "echo \"$*\" > '" + pipe_.Path().string() + "'\nexec sleep 1000\n");
    host_ = {.Program = root_ / "host", .ExtraArguments = {"--sink", "file"}, .RuntimeFolder = root_ / "run"};
  }

  // The running host that the pid file names.
  std::optional<BackgroundProcess> HostOfPidFile() const {
    // The file holds the pid and the start time, separated by a space. The start time tells the
    // host from a later process that was given the same pid.
    pid_t pid = 0;
    std::uint64_t startTime = 0;
    std::istringstream(ReadText(root_ / "run" / VirtualCamera::HostPidFileName)) >> pid >> startTime;
    return BackgroundProcess::Open(pid, startTime);
  }

  // Must stay the first member: pipe_ and the constructor body build their paths from it.
  const TempFolder root_;
  LinePipe pipe_;
  VirtualCameraHost host_;
};

TEST_F(VirtualCameraTest, CreateStartsTheHostForTheFeedAndDisposeEndsItAndDropsTheMarker) {
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::Create("Pelmorant.OutputFeed.0123", host_);
  // ExtraArguments come last, after the options that the camera sets itself.
  EXPECT_EQ(pipe_.ReadLine(), "--session-id " + std::to_string(Session::CurrentId()) +
                                  " --feed-name Pelmorant.OutputFeed.0123 --sink file");
  EXPECT_TRUE(fs::exists(root_ / "run" / "Pelmorant.VirtualCameraOwner"));
  std::optional<BackgroundProcess> host = HostOfPidFile();
  ASSERT_TRUE(host);
  // A wait of 0 ms only asks for the present state: false means that the host is still running.
  EXPECT_FALSE(host->WaitForExit(0ms));

  camera->Dispose();
  // No time is allowed here, so the host must be gone by the time Dispose returns.
  EXPECT_TRUE(host->WaitForExit(0ms));
  EXPECT_FALSE(fs::exists(root_ / "run" / "Pelmorant.VirtualCameraOwner"));
  EXPECT_FALSE(fs::exists(root_ / "run" / VirtualCamera::HostPidFileName));
  // Disposing twice must do no harm.
  camera->Dispose();
}

TEST_F(VirtualCameraTest, ASecondOwnerIsRefusedUntilTheFirstDisposes) {
  std::unique_ptr<VirtualCamera> first = VirtualCamera::Create("Pelmorant.OutputFeed.1", host_);
  pipe_.ReadLine();
  try {
    VirtualCamera::Create("Pelmorant.OutputFeed.2", host_);
    FAIL() << "a second camera was made";
  } catch (const CameraOwnedElsewhereException& error) {
    EXPECT_STREQ(error.what(), "another Pelmorant (or Pelmorant.Host) in this session is already running it");
  }
  // The refused attempt must neither end the first host nor replace its pid file.
  ASSERT_TRUE(HostOfPidFile()) << "the first camera's host runs on";
  first->Dispose();
  std::unique_ptr<VirtualCamera> second = VirtualCamera::Create("Pelmorant.OutputFeed.2", host_);
  // The space at the end makes the match cover the whole feed name, as the extra arguments follow
  // it.
  EXPECT_NE(pipe_.ReadLine().find("--feed-name Pelmorant.OutputFeed.2 "), std::string::npos);
}

TEST_F(VirtualCameraTest, CreateEndsTheLeftoverHostOfADeadApplication) {
  WriteFakeProgram(root_ / "leftover", "echo leftover > '" + pipe_.Path().string() + "'\nexec sleep 1000\n");
  BackgroundProcess leftover = BackgroundProcess::Start(root_ / "leftover", {});
  // Shows that the leftover runs, and takes its line out of the pipe so that the next line read is
  // the new host's.
  ASSERT_EQ(pipe_.ReadLine(), "leftover");
  WriteText(root_ / "run" / VirtualCamera::HostPidFileName,
            std::to_string(leftover.Id()) + " " + std::to_string(leftover.StartTime()) + "\n");
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::Create("Pelmorant.OutputFeed.3", host_);
  EXPECT_TRUE(leftover.WaitForExit(0ms));
  // The check above does not stop the test when it fails, so the leftover is ended here in that
  // case.
  leftover.End(0ms);
  EXPECT_NE(pipe_.ReadLine().find("Pelmorant.OutputFeed.3"), std::string::npos);
  std::optional<BackgroundProcess> host = HostOfPidFile();
  ASSERT_TRUE(host);
  EXPECT_NE(host->Id(), leftover.Id());
}

TEST_F(VirtualCameraTest, APidFileNamingAnotherProcessEndsNothing) {
  // Pairs this test's own pid with a start time of 1. If the pid alone were enough, Create would
  // end the test run itself.
  WriteText(root_ / "run" / VirtualCamera::HostPidFileName, std::to_string(getpid()) + " 1\n");
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::Create("Pelmorant.OutputFeed.4", host_);
  pipe_.ReadLine();
  SUCCEED() << "this test process is still running";
}

TEST_F(VirtualCameraTest, AHostThatCannotStartFailsTheCreateAndLeavesNoMarker) {
  VirtualCameraHost missing = host_;
  missing.Program = root_ / "missing";
  EXPECT_THROW(VirtualCamera::Create("Pelmorant.OutputFeed.5", missing), PlatformError);
  EXPECT_FALSE(fs::exists(root_ / "run" / "Pelmorant.VirtualCameraOwner"));
  // The same feed can be created right after the failure, so the failed attempt did not keep the
  // ownership.
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::Create("Pelmorant.OutputFeed.5", host_);
  pipe_.ReadLine();
}

TEST_F(VirtualCameraTest, AnotherProcessIsRefusedWhileTheCameraExistsAndSucceedsAfter) {
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::Create("Pelmorant.OutputFeed.6", host_);
  pipe_.ReadLine();
  // The child answers 0 when refused with the owner message, 1 when it made a camera whose host
  // ran; it waits for the host's line, as disposing at once could end the host before it writes.
  const auto createInChild = [this] {
    const pid_t child = fork();
    if (child == 0) {
      try {
        std::unique_ptr<VirtualCamera> made = VirtualCamera::Create("Pelmorant.OutputFeed.7", host_);
        pipe_.ReadLine();
        made->Dispose();
        // The child leaves through _exit in each branch, which skips destructors. Otherwise its
        // copies of the parent's camera and temporary folder could clean up things that the parent
        // still uses.
        _exit(1);
      } catch (const CameraOwnedElsewhereException&) {
        _exit(0);
      } catch (...) {
        _exit(2);
      }
    }
    // A child that ends by a signal gives -1, which matches neither expected answer.
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(createInChild(), 0);
  camera->Dispose();
  EXPECT_EQ(createInChild(), 1);
}

}  // namespace
}  // namespace pelmorant
