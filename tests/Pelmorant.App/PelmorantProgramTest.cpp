// The pelmorant program as a user starts it, on a machine in a temporary folder: its own data,
// runtime, settings and program-files folders, no elevation, and a private X server with a
// system tray of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/camera/VirtualCamera.h"
#include "engine/install/CameraInstall.h"
#include "platform/core/NamedEvent.h"
#include "platform/process/BackgroundProcess.h"
#include "platform/shm/SharedSection.h"
#include "support/CommandOutput.h"
#include "support/FakePrograms.h"
#include "support/Files.h"
#include "support/IsolatedFontSettings.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"
#include "support/TrayHost.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class PelmorantProgramTest : public ::testing::Test {
 protected:
  PelmorantProgramTest() : errors_(root_ / "stderr") {
    fs::create_directories(root_ / "xdg-run");
    fs::permissions(root_ / "xdg-run", fs::perms::owner_all);
  }

  // Installs the built program's camera folder into this machine, with a modprobe that loads
  // nothing, as the elevated run would.
  void InstallCamera() {
    WriteFakeProgram(root_ / "sbin" / "modprobe", "exit 0\n");
    const CameraInstall install({.ProgramFiles = root_ / "opt",
                                 .SystemConfig = root_ / "etc",
                                 .Program = PELMORANT_PROGRAM,
                                 .InstallPrefix = root_ / "prefix",
                                 .ScratchFolder = root_.Path(),
                                 .Modprobe = root_ / "sbin" / "modprobe"},
                                Elevation("/nonexistent/pkexec"));
    ASSERT_EQ(install.RunElevated(std::nullopt), 0);
  }

  // The program's lines on standard error up to the one saying it runs.
  std::string WaitUntilRunning() {
    for (;;) {
      const std::string line = errors_.ReadLine(60'000);
      if (line.rfind("Pelmorant is running: ", 0) == 0) return line;
    }
  }

  fs::path Runtime() const { return root_ / "xdg-run" / "pelmorant"; }

  // Whether a window titled `title` (by default a test run's) is on the screen.
  static bool WindowViewable(const std::string& title = "Pelmorant (test mode)") {
    try {
      return CommandOutput("xwininfo -name '" + title + "' 2>/dev/null").find("IsViewable") != std::string::npos;
    } catch (const std::exception&) {
      return false;  // no such window
    }
  }

  // Waits up to a minute until `done`.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  const TempFolder root_;
  const ScopedEnvironment environment_{{"XDG_DATA_HOME", (root_ / "data").string()},
                                       {"XDG_RUNTIME_DIR", (root_ / "xdg-run").string()},
                                       {"PELMORANT_PROGRAM_FILES", (root_ / "opt").string()},
                                       {"PELMORANT_SYSTEM_CONFIG", (root_ / "etc").string()},
                                       // No session bus: Qt docks through the X11 tray protocol.
                                       {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                       // The window draws without OpenGL: the GL driver Qt loads on
                                       // X11 leaves allocations the leak check cannot name.
                                       {"QT_QUICK_BACKEND", "software"},
                                       ChildLeakCheckOptions()};
  IsolatedFontSettings fonts_;
  LinePipe errors_;
  PrivateXServer display_;
  TrayHost tray_;
};

// The Output Feed name the running line names.
std::string FeedNameOf(const std::string& running) {
  const std::string marker = "Output Feed ";
  const std::size_t start = running.find(marker) + marker.size();
  return running.substr(start, running.find(',', start) - start);
}

TEST_F(PelmorantProgramTest, WithoutAnInstalledCameraTheEngineRunsWithoutOneUntilStopped) {
  SpawnedProgram program(PELMORANT_PROGRAM, {"--minimized"}, errors_.Path());
  const std::string running = WaitUntilRunning();
  EXPECT_NE(running.find(", virtual camera off."), std::string::npos) << running;
  EXPECT_TRUE(SharedSection::Open(FeedNameOf(running), SharedAccess::ReadOnly).has_value());
  EXPECT_FALSE(fs::exists(Runtime() / VirtualCamera::OwnerMarkerName));
  EXPECT_TRUE(tray_.WaitForDocked(1, std::chrono::minutes(1))) << "the icon is in the tray";
  EXPECT_FALSE(WindowViewable("Pelmorant")) << "a first start in the tray shows neither the window nor the chooser";

  const int status = program.Terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(SharedSection::Open(FeedNameOf(running), SharedAccess::ReadOnly).has_value());
}

TEST_F(PelmorantProgramTest, WithTheInstalledCameraTheEngineRunsItsHostUntilStopped) {
  InstallCamera();
  SpawnedProgram program(PELMORANT_PROGRAM, {"--minimized"}, errors_.Path());
  const std::string running = WaitUntilRunning();
  EXPECT_NE(running.find(", virtual camera on."), std::string::npos) << running;
  EXPECT_TRUE(fs::exists(Runtime() / VirtualCamera::OwnerMarkerName));
  pid_t pid = 0;
  std::uint64_t startTime = 0;
  std::istringstream(ReadText(Runtime() / VirtualCamera::HostPidFileName)) >> pid >> startTime;
  ASSERT_TRUE(BackgroundProcess::Open(pid, startTime).has_value()) << "the host runs";

  const int status = program.Terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(BackgroundProcess::Open(pid, startTime).has_value()) << "the host ended with the program";
  EXPECT_FALSE(fs::exists(Runtime() / VirtualCamera::OwnerMarkerName));
  EXPECT_FALSE(fs::exists(Runtime() / VirtualCamera::HostPidFileName));
}

TEST_F(PelmorantProgramTest, ATestRunLivesInTheTrayLogsItsStartAndEndsOnSigterm) {
  const fs::path data = root_ / "test data";
  SpawnedProgram program(PELMORANT_PROGRAM, {"--test-pattern", "--data-dir", data.string()}, errors_.Path());
  const std::string running = WaitUntilRunning();
  EXPECT_NE(running.find(", virtual camera off."), std::string::npos) << running;
  EXPECT_TRUE(tray_.WaitForDocked(1, std::chrono::minutes(1))) << "the icon is in the tray";

  const int status = program.Terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string log = ReadText(data / "logs" / "app.log");
  const std::string feed = FeedNameOf(running);
  // The first lines: the start, then the updater's.
  const std::size_t first = log.find("Z ") + 2;
  const std::size_t second = log.find("Z ", first) + 2;
  EXPECT_EQ(log.substr(first, log.find("\r\n", first) - first),
            "Pelmorant starting in test mode (Output Feed " + feed + "), data folder " + data.string() + ".")
      << log;
  EXPECT_EQ(log.compare(second, 8, "Updates "), 0) << log;
  EXPECT_NE(log.find("): Live Source Synthetic test pattern, virtual camera False.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Z Quit: done.\r\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(Runtime() / VirtualCamera::OwnerMarkerName));
}

TEST_F(PelmorantProgramTest, ASecondRunOfTheSameInstanceEndsAtOnceUnloggedAndOthersRunBesideIt) {
  const fs::path data = root_ / "first data";
  const std::vector<std::string> first = {"--minimized",    "--test-pattern",
                                          "--section-name", "Pelmorant.OutputFeed.0123456789abcdef0123456789abcdef",
                                          "--data-dir",     data.string()};
  SpawnedProgram program(PELMORANT_PROGRAM, first, errors_.Path());
  WaitUntilRunning();
  EXPECT_TRUE(tray_.WaitForDocked(1, std::chrono::minutes(1))) << "the icon is in the tray";
  EXPECT_FALSE(WindowViewable()) << "a run in the tray shows no window";
  const std::string logBefore = ReadText(data / "logs" / "app.log");

  SpawnedProgram second(PELMORANT_PROGRAM, first, errors_.Path());
  const int secondStatus = second.Wait();
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;
  EXPECT_EQ(ReadText(data / "logs" / "app.log"), logBefore) << "the second run wrote nothing";
  EXPECT_TRUE(WaitFor([this] { return WindowViewable(); })) << "the first run shows its window";

  const fs::path otherData = root_ / "other data";
  SpawnedProgram other(PELMORANT_PROGRAM,
                       {"--minimized", "--test-pattern", "--section-name",
                        "Pelmorant.OutputFeed.fedcba9876543210fedcba9876543210", "--data-dir", otherData.string()},
                       errors_.Path());
  WaitUntilRunning();
  EXPECT_TRUE(other.Running() && program.Running()) << "two instance names run side by side";

  // The tray's quit from outside, as a command line on its socket.
  const std::array<int, 1> quit{3};
  ASSERT_TRUE(NamedEvent::Set(Runtime(), "Pelmorant.Tray.Pelmorant.OutputFeed.fedcba9876543210fedcba9876543210", quit));
  const int otherStatus = other.Wait();
  EXPECT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 0) << otherStatus;
  const int status = program.Terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::string log = ReadText(data / "logs" / "app.log");
  const std::size_t quitting = log.find("Z Quitting.\r\n");
  const std::size_t stopped = log.find("Z Engine stopped: Live Source released.\r\n");
  EXPECT_NE(quitting, std::string::npos) << log;
  EXPECT_NE(stopped, std::string::npos) << log;
  EXPECT_LT(quitting, stopped) << log;
  EXPECT_FALSE(fs::exists(Runtime() / "Pelmorant.App.Pelmorant.OutputFeed.0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(fs::exists(Runtime() / "Pelmorant.App.Show.Pelmorant.OutputFeed.0123456789abcdef0123456789abcdef"));
}

TEST_F(PelmorantProgramTest, WithoutADisplayItSaysSoAndEnds) {
  const ScopedEnvironment noDisplay{{"DISPLAY", ":65000"}};
  SpawnedProgram program(PELMORANT_PROGRAM, {"--test-pattern"}, errors_.Path());
  const int status = program.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(errors_.ReadLine(10'000),
            "Pelmorant needs an X11 display, and none could be opened (DISPLAY is \":65000\").");
}

}  // namespace
}  // namespace pelmorant
