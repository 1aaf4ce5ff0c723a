#include "platform/desktop/front/ActiveWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/PrivateXServer.h"
#include "support/SpawnedProgram.h"
#include "support/TextPeer.h"

namespace pelmorant {
namespace {

using testing::TextPeer;

// Polls until the window manager (or the server) moved the focus to `window`.
bool ComesToFront(ActiveWindow& windows, std::uint32_t window) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (windows.HoldsFocus(window)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ActiveWindowTest, TheWindowInFrontNamesItsProcessClassesAndPlace) {
  testing::PrivateXServer x;
  TextPeer peer({"--class", "xterm"});
  const auto windows = ActiveWindow::Open();
  ASSERT_TRUE(windows);
  const std::optional<FrontWindow> front = windows->Read();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->Id, peer.Window());
  EXPECT_EQ(front->Pid, peer.Pid());
  EXPECT_EQ(front->Instance, "xterm");
  EXPECT_EQ(front->Class, "xterm");
  EXPECT_EQ(front->Client, windows->ClientOf(peer.Window()));
  EXPECT_GT(front->Width, 0);
  EXPECT_GT(front->Height, 0);
}

TEST(ActiveWindowTest, NoWindowInFrontWhenTheFocusIsOnNoXWindow) {
  testing::PrivateXServer x;
  const auto windows = ActiveWindow::Open();
  ASSERT_TRUE(windows);
  EXPECT_FALSE(windows->Read());
}

TEST(ActiveWindowTest, ActivateBringsAWindowBackWithAndWithoutAWindowManager) {
  for (const bool managed : {false, true}) {
    testing::PrivateXServer x;
    std::unique_ptr<testing::SpawnedProgram> manager;
    if (managed) manager = std::make_unique<testing::SpawnedProgram>("/usr/bin/openbox", std::vector<std::string>{});
    const auto windows = ActiveWindow::Open();
    TextPeer first({});
    TextPeer second({});
    ASSERT_TRUE(ComesToFront(*windows, second.Window())) << managed;
    EXPECT_TRUE(windows->Activate(first.Window())) << managed;
    EXPECT_TRUE(ComesToFront(*windows, first.Window())) << managed;
    EXPECT_FALSE(windows->HoldsFocus(second.Window())) << managed;
  }
}

}  // namespace
}  // namespace pelmorant
