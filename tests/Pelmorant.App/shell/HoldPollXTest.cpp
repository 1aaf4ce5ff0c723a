// The fading-draw hold poll on a private X server, with keys held through XTest as the user
// holds them.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "Pelmorant.App/shell/HoldPoll.h"
#include "support/PrivateXServer.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using namespace testing;

constexpr std::int32_t kAlt = Hotkey::kAlt, kCtrl = Hotkey::kCtrl, kShift = Hotkey::kShift;

// What a poll handed over.
class Holds {
 public:
  // The setup keeps references to this object and to `blocked`, so both must outlive the poll. The
  // tests declare them before it, and locals are destroyed in reverse order.
  HoldPoll::Setup Setup(const std::atomic<bool>& blocked) {
    return {.Blocked = [&blocked] { return blocked.load(); },
            .OnHolding = [this](bool holding) {
              // Called on the poll's own thread once it is started, while the test thread reads
              // the list, hence the lock.
              std::lock_guard lock(mutex_);
              seen_.push_back(holding);
              changed_.notify_all();
            }};
  }
  std::vector<bool> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // True as soon as at least `count` changes are in, also when they came before the call; false
  // after 20 seconds without them.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> seen_;
};

class HoldPollXTest : public ::testing::Test {
 protected:
  // One server serves all tests of the suite, so a key left down by one test would still be down
  // in the next.
  static void SetUpTestSuite() { server_ = new PrivateXServer(640, 480); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static PrivateXServer* server_;
};

PrivateXServer* HoldPollXTest::server_ = nullptr;

TEST_F(HoldPollXTest, OnlyTheExactModifiersOfAHoldableCombinationHold) {
  // Each case presses Keys, polls once, releases them and polls again. Holds tells whether the
  // first poll must report a hold.
  const struct Case {
    const char* Name;
    Hotkey Combination;
    std::vector<xcb_keysym_t> Keys;
    bool Blocked;
    bool Holds;
  } cases[] = {
      {"Ctrl+Shift held", {kCtrl | kShift, 0}, {XK_Control_L, XK_Shift_L}, false, true},
      {"the right-hand keys", {kCtrl | kShift, 0}, {XK_Control_R, XK_Shift_R}, false, true},
      {"Alt added", {kCtrl | kShift, 0}, {XK_Control_L, XK_Shift_L, XK_Alt_L}, false, false},
      {"only Ctrl of Ctrl+Shift", {kCtrl | kShift, 0}, {XK_Control_L}, false, false},
      {"Ctrl+Alt with the left Alt", {kCtrl | kAlt, 0}, {XK_Control_L, XK_Alt_L}, false, true},
      {"Ctrl+Alt with the right Alt", {kCtrl | kAlt, 0}, {XK_Control_L, XK_Alt_R}, false, false},
      {"Ctrl+Alt with AltGr besides the left Alt", {kCtrl | kAlt, 0}, {XK_Control_L, XK_Alt_L, XK_ISO_Level3_Shift},
       false, false},
      {"while the page captures", {kCtrl | kShift, 0}, {XK_Control_L, XK_Shift_L}, true, false},
      {"a combination with a key", {kCtrl | kShift, 'A'}, {XK_Control_L, XK_Shift_L}, false, false},
      {"a combination of one modifier", {kCtrl, 0}, {XK_Control_L}, false, false},
  };
  X11Client user;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Checked before the first press: a failure here leaves the test with no key down.
    for (const xcb_keysym_t key : c.Keys) ASSERT_NE(user.Keycode(key), 0) << "the keyboard has no key for " << key;
    Holds holds;
    const std::atomic<bool> blocked{c.Blocked};
    HoldPoll poll(holds.Setup(blocked));
    poll.SetHotkey(c.Combination);
    for (const xcb_keysym_t key : c.Keys) user.Press(key);
    // PollOnce looks at the keyboard right away, so the presses must have reached the server
    // first.
    user.Sync();
    poll.PollOnce();
    for (auto key = c.Keys.rbegin(); key != c.Keys.rend(); ++key) user.Release(*key);
    user.Sync();
    poll.PollOnce();
    // A hold gives true, then false after the release. A case that never held gives an empty list,
    // not a lone false: with Alt added to Ctrl+Shift, neither poll reports a thing.
    EXPECT_EQ(holds.Seen(), c.Holds ? (std::vector<bool>{true, false}) : std::vector<bool>{});
  }
}

TEST_F(HoldPollXTest, ThePollNoticesAHoldAndItsEndOnItsOwnThread) {
  X11Client user;
  Holds holds;
  const std::atomic<bool> blocked{false};
  HoldPoll poll(holds.Setup(blocked));
  poll.SetHotkey({kCtrl | kShift, 0});
  poll.Start();
  EXPECT_TRUE(poll.Running());
  // Ctrl alone is not the combination, so the first report comes only with Shift. Each wait below
  // must end before the next key changes, or the poll could miss a state between two looks:
  // Ctrl+Shift gives true, Alt on top gives false, Alt released gives true again.
  user.Press(XK_Control_L);
  user.Press(XK_Shift_L);
  ASSERT_TRUE(holds.WaitFor(1));
  user.Press(XK_Alt_L);
  ASSERT_TRUE(holds.WaitFor(2));
  user.Release(XK_Alt_L);
  ASSERT_TRUE(holds.WaitFor(3));
  // Stopped while the keys are still down: the expected list ends in true, so neither the stop nor
  // the later releases may add a false.
  poll.Stop();
  EXPECT_FALSE(poll.Running());
  user.Release(XK_Shift_L);
  user.Release(XK_Control_L);
  user.Sync();
  EXPECT_EQ(holds.Seen(), (std::vector<bool>{true, false, true})) << "a stopped poll reports nothing";
}

}  // namespace
}  // namespace pelmorant
