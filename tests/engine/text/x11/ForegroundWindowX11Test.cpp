#include "engine/text/ForegroundWindow.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TextPeer.h"

namespace pelmorant {
namespace {

using testing::TextPeer;

// Waits until the X server has destroyed `window` (its client ended); whether it did within 10 s.
bool Destroyed(std::uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool destroyed = false;
  while (!destroyed && std::chrono::steady_clock::now() < end) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    destroyed = reply == nullptr;
    std::free(reply);
    if (!destroyed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  xcb_disconnect(c);
  return destroyed;
}

// The window in front on a private X server without a window manager, the test program
// "textpeer" standing for the apps.
class ForegroundWindowX11Test : public ::testing::Test {
 protected:
  testing::PrivateXServer x_;
};

TEST_F(ForegroundWindowX11Test, TheWindowInFrontIsNamedByItsIdProcessAndClass) {
  ForegroundWindow foreground;
  TextPeer peer({"--class", "xterm"});
  const std::optional<FrontWindow> front = foreground.Front();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->Id, peer.Window());
  EXPECT_EQ(front->Pid, peer.Pid());
  EXPECT_EQ(front->Instance, "xterm");
  EXPECT_FALSE(front->Class.empty());
  EXPECT_GT(front->Width, 0);
  EXPECT_TRUE(foreground.HoldsFocus(peer.Window()));
  EXPECT_FALSE(foreground.HoldsFocus(peer.Window() + 1));
}

TEST_F(ForegroundWindowX11Test, BringBackActivatesAWindowThatLostTheFocusButNotOneThatWentAway) {
  ForegroundWindow foreground;
  TextPeer first({"--text", "one"});
  std::uint32_t gone = 0;
  {
    TextPeer second({"--text", "two"});
    gone = second.Window();
    ASSERT_FALSE(foreground.HoldsFocus(first.Window()));
    EXPECT_TRUE(BringBack(foreground, first.Window()));
    EXPECT_TRUE(foreground.HoldsFocus(first.Window()));
    EXPECT_EQ(foreground.Front()->Id, first.Window());
  }
  ASSERT_TRUE(Destroyed(gone));
  EXPECT_FALSE(BringBack(foreground, gone)) << "a destroyed window never comes to the front";
  EXPECT_TRUE(foreground.HoldsFocus(first.Window()));
}

TEST(ForegroundWindowWithoutDisplayTest, NothingIsInFrontAndNothingCanBeActivated) {
  const testing::ScopedEnvironment environment{{"DISPLAY", ":65000"}};
  ForegroundWindow foreground;
  EXPECT_FALSE(foreground.Front());
  EXPECT_FALSE(foreground.HoldsFocus(1));
  EXPECT_FALSE(foreground.Activate(1));
}

}  // namespace
}  // namespace pelmorant
