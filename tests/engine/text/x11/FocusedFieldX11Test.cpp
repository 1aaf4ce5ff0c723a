#include "engine/text/FocusedField.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "model/core/ManualDispatcher.h"
#include "support/PrivateXServer.h"
#include "support/RunTask.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"
#include "support/TextPeer.h"

namespace pelmorant {
namespace {

using testing::TextPeer;

// One private X server and session bus (with a home and runtime folder of their own) for the
// suite, as the accessibility library connects once per process: the bus starts the accessibility
// bus and its registry when the first peer asks for them.
class FocusedFieldX11Test : public ::testing::Test {
 protected:
  struct Session {
    testing::TempFolder Folder;
    bool Made = std::filesystem::create_directories(Folder.Path() / "run");
    std::string Address = "unix:path=" + (Folder.Path() / "bus").string();
    testing::ScopedEnvironment Environment{{"DBUS_SESSION_BUS_ADDRESS", Address},
                                           {"HOME", Folder.Path().string()},
                                           {"XDG_RUNTIME_DIR", (Folder.Path() / "run").string()}};
    testing::SpawnedProgram Bus{"/usr/bin/dbus-daemon", {"--session", "--nofork", "--address=" + Address}};
    testing::PrivateXServer X;
  };
  static void SetUpTestSuite() { session_ = new Session; }
  static void TearDownTestSuite() { delete session_; }

  TextPeer StartPeer(const std::vector<std::string>& arguments) {
    return TextPeer(arguments, true, {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
  }

  // Reads until the peer has joined the accessibility bus (its first readings are empty).
  FocusedBox FirstReading() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    FocusedBox box;
    while (box == FocusedBox{} && std::chrono::steady_clock::now() < end) {
      box = testing::RunOnDispatcher(ui_, field_.ReadAsync());
    }
    return box;
  }

  static inline Session* session_ = nullptr;
  ManualDispatcher ui_;
  FocusedField field_{ui_};
};

TEST_F(FocusedFieldX11Test, EachKindOfField) {
  struct Case {
    std::string Field;
    FocusedBox Expected;
  };
  const std::vector<Case> cases = {
      {"line", {false, "some words", false}},
      {"multi", {false, "some words", false}},
      {"password", {false, "", true}},
      {"readonly", {true, "some words", false}},
  };
  for (const Case& c : cases) {
    TextPeer peer = StartPeer({"--field", c.Field, "--text", "some words"});
    EXPECT_EQ(FirstReading(), c.Expected) << c.Field;
  }
}

TEST_F(FocusedFieldX11Test, AStoppedAppGivesTheEmptyReadingInTimeAndTheNextReadingAfterItGoesOn) {
  TextPeer peer = StartPeer({"--text", "still here"});
  ASSERT_EQ(FirstReading(), (FocusedBox{false, "still here", false}));
  kill(peer.Pid(), SIGSTOP);
  EXPECT_EQ(testing::RunOnDispatcher(ui_, field_.ReadAsync()), FocusedBox{});
  kill(peer.Pid(), SIGCONT);
  EXPECT_EQ(FirstReading(), (FocusedBox{false, "still here", false}));
}

}  // namespace
}  // namespace pelmorant
