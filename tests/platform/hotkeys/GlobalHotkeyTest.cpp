/*
 * Checks global hotkeys from key press to callback, mostly against a private X server. One client
 * types keys, the hotkey under test catches its combination, and the callback lands in a Presses
 * object whose count the test reads. Where the exact key traffic matters, a KeyRecorder also
 * collects the presses and releases that the server saw. A Presses has to be declared before the
 * registration that uses it, because the callback points back at it. Tests that need a final count
 * sync the typing client and dispose the hotkey first, so that no press is still on its way.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/core/Threads.h"
#include "platform/hotkeys/GlobalHotkey.h"
#include "platform/hotkeys/X11Keyboard.h"
#include "support/CountWaiter.h"
#include "support/PrivateXServer.h"
#include "support/ScopedDisplay.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using namespace testing;

constexpr std::int32_t kKeyS = 'S';
constexpr std::int32_t kKeyD = 'D';
// The function keys follow 111, so F5 is 111 + 5 = 116.
constexpr std::int32_t kKeyF5 = 116;

// The presses a hotkey handed over, run straight away on the thread that posts them.
class Presses {
 public:
  // The callback holds a plain pointer to this object, which must therefore outlive the hotkey.
  // The name is stored before the count goes up, so a test that has waited for a press finds its
  // thread name already there.
  GlobalHotkey::Callback Callback() {
    return [this] {
      {
        std::lock_guard lock(mutex_);
        threadName_ = CurrentThreadName();
      }
      count_.Add();
    };
  }
  // Runs the work at once instead of queueing it for another thread. That is what lets ThreadName
  // show which thread the hotkey posts from.
  GlobalHotkey::Post Post() {
    return [](std::function<void()> work) { work(); };
  }
  int Count() { return count_.Count(); }
  bool WaitFor(int count) { return count_.WaitFor(count); }
  std::string ThreadName() {
    std::lock_guard lock(mutex_);
    return threadName_;
  }

 private:
  testing::CountWaiter count_;
  std::mutex mutex_;
  std::string threadName_;
};

// How many threads of this process carry the hotkey's (kernel-cut) name.
int HotkeyThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    // If a thread ends between the listing and this read, the name stays empty and the thread is
    // not counted.
    std::getline(std::ifstream(task.path() / "comm"), name);
    // The comm file holds at most 15 characters, one fewer than this name has, so the name must be
    // cut the same way or no thread would match.
    if (name == KernelThreadName("Pelmorant hotkey")) ++count;
  }
  return count;
}

TEST(GlobalHotkeyTest, WithoutAnXDisplayTheRegistrationSaysSo) {
  ScopedDisplay none(std::nullopt);
  Presses presses;
  const auto registration =
      GlobalHotkey::Register(GlobalHotkey::kCtrl, kKeyS, "Ctrl+S", presses.Callback(), presses.Post());
  EXPECT_EQ(registration.Hotkey, nullptr);
  EXPECT_EQ(registration.Error, "Hotkeys need an X11 display.");
}

TEST(GlobalHotkeyKeyTableTest, EveryKeyThatHotkeysOfferHasAKeysym) {
  for (std::int32_t key = '0'; key <= '9'; ++key) EXPECT_EQ(KeysymOfVirtualKey(key), XK_0 + (key - '0'));
  // Letters map to the lower-case keysyms: 'S' is 18 after 'A', which gives XK_a + 18 = XK_s.
  for (std::int32_t key = 'A'; key <= 'Z'; ++key) EXPECT_EQ(KeysymOfVirtualKey(key), XK_a + (key - 'A'));
  // For n = 5 this asks for key 116 and expects XK_F1 + 4, which is XK_F5.
  for (std::int32_t n = 1; n <= 24; ++n) EXPECT_EQ(KeysymOfVirtualKey(111 + n), XK_F1 + (n - 1)) << "F" << n;
  EXPECT_EQ(KeysymOfVirtualKey(0x2E), std::nullopt) << "Delete is no hotkey key";
  EXPECT_EQ(KeysymOfVirtualKey(13), XK_Return) << "Return, for a choice's Enter";
  // Alt is expected as modifier 1 and the Windows key as modifier 4, their usual places on an X
  // keyboard.
  EXPECT_EQ(ModifierMaskOf(GlobalHotkey::kAlt | GlobalHotkey::kCtrl | GlobalHotkey::kShift | GlobalHotkey::kWindows),
            XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
}

// The tests share one private X server; each lets its grabs go before it ends.
class GlobalHotkeyXTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share the server's state as well. A
  // lock key left on or a grab left behind would reach the next test.
  static void SetUpTestSuite() { server_ = new PrivateXServer(1920, 1080); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Takes the Presses by reference and hands out callbacks into it, so it must live longer than
  // the returned registration.
  static GlobalHotkey::Registration Register(std::int32_t modifiers, std::int32_t key, const std::string& description,
                                             Presses& presses) {
    return GlobalHotkey::Register(modifiers, key, description, presses.Callback(), presses.Post());
  }

  static PrivateXServer* server_;
};

PrivateXServer* GlobalHotkeyXTest::server_ = nullptr;

TEST_F(GlobalHotkeyXTest, AHeldCombinationFiresOncePerPress) {
  Presses presses;
  auto registration = Register(GlobalHotkey::kCtrl, kKeyS, "Ctrl+S", presses);
  ASSERT_NE(registration.Hotkey, nullptr) << *registration.Error;
  EXPECT_EQ(registration.Hotkey->Description(), "Ctrl+S");
  X11Client user;
  KeyRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  // The server reports each automatic repeat as a further press of the same keycode, so counting
  // this entry shows how long the key was held.
  const SeenKey pressS{true, user.Keycode(XK_s)};

  user.Press(XK_Control_L);
  user.Press(XK_s);
  // Held until the server has repeated the key twice.
  recorder.WaitUntil([&](const auto& keys) { return KeyRecorder::Count(keys, pressS) >= 3; });
  user.Release(XK_s);
  user.Release(XK_Control_L);
  user.Type({XK_Control_L, XK_s});
  // Makes the server take in the second, short press before the hotkey is disposed. Otherwise that
  // press could come too late to be counted.
  user.Sync();
  registration.Hotkey->Dispose();  // hands over the presses made before it

  // Three or more presses come from holding the key and one more from typing it again.
  const auto keys = recorder.WaitUntil([&](const auto& seen) { return KeyRecorder::Count(seen, pressS) >= 4; });
  EXPECT_GE(KeyRecorder::Count(keys, pressS), 4u) << "the key was not held until it repeated";
  // The server saw at least four presses of S, but only two count for the hotkey: the long hold
  // and the later tap.
  EXPECT_EQ(presses.Count(), 2);
  EXPECT_EQ(presses.ThreadName(), "Pelmorant hotkey");
}

TEST_F(GlobalHotkeyXTest, NumLockAndCapsLockDoNotMatter) {
  Presses presses;
  auto registration = Register(GlobalHotkey::kCtrl | GlobalHotkey::kShift, kKeyF5, "Ctrl+Shift+F5", presses);
  ASSERT_NE(registration.Hotkey, nullptr) << *registration.Error;
  X11Client user;
  // X11 treats the lock keys as modifiers, and a key grab matches the modifier state exactly. A
  // grab for Ctrl+Shift alone would miss the next press while Caps Lock is on.
  user.Type({XK_Caps_Lock});
  user.Type({XK_Control_L, XK_Shift_L, XK_F5});
  EXPECT_TRUE(presses.WaitFor(1));
  // Caps Lock goes off before Num Lock goes on, so that each lock is tried by itself.
  user.Type({XK_Caps_Lock});
  user.Type({XK_Num_Lock});
  user.Type({XK_Control_L, XK_Shift_L, XK_F5});
  EXPECT_TRUE(presses.WaitFor(2));
  // The server is shared, so the lock must be off again before another test types.
  user.Type({XK_Num_Lock});
}

TEST_F(GlobalHotkeyXTest, ACombinationAnotherClientHoldsIsTakenAndLeavesNoThread) {
  X11Client other;
  // X11 lets only one client grab a given key with given modifiers, so this grab makes the
  // registration below fail.
  ASSERT_TRUE(other.Grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, XK_t));
  // Taken before the attempt, so that the check at the end shows only threads which the failed
  // registration left behind.
  const int threadsBefore = HotkeyThreads();
  Presses presses;
  const auto registration = Register(GlobalHotkey::kCtrl | GlobalHotkey::kAlt, 'T', "Ctrl+Alt+T", presses);
  EXPECT_EQ(registration.Hotkey, nullptr);
  EXPECT_EQ(registration.Error, "Ctrl+Alt+T is already taken by another app (or another Pelmorant).");
  EXPECT_EQ(HotkeyThreads(), threadsBefore);
}

TEST_F(GlobalHotkeyXTest, AKeyTheKeyboardCannotTypeIsRefusedWithX11sWording) {
  Presses presses;
  // 0x2E is the 46 in the message. The key table test above expects no keysym for it, so there is
  // nothing to grab.
  const auto registration = Register(GlobalHotkey::kCtrl, 0x2E, "Ctrl+.", presses);
  EXPECT_EQ(registration.Hotkey, nullptr);
  EXPECT_EQ(registration.Error, "XGrabKey(Ctrl+.) failed: key code 46 is not a key hotkeys can use");
}

TEST_F(GlobalHotkeyXTest, TwoHotkeysWorkSideBySide) {
  Presses first, second;
  auto one = Register(GlobalHotkey::kCtrl, kKeyS, "Ctrl+S", first);
  auto two = Register(GlobalHotkey::kCtrl | GlobalHotkey::kShift, kKeyF5, "Ctrl+Shift+F5", second);
  ASSERT_NE(one.Hotkey, nullptr) << *one.Error;
  ASSERT_NE(two.Hotkey, nullptr) << *two.Error;
  X11Client user;
  user.Type({XK_Control_L, XK_Shift_L, XK_F5});
  user.Type({XK_Control_L, XK_s});
  EXPECT_TRUE(first.WaitFor(1));
  EXPECT_TRUE(second.WaitFor(1));
  // Having waited for one press each does not rule out a second one. After the sync and both
  // disposals no more can arrive, so the counts below are final and would show a press delivered
  // to the wrong hotkey.
  user.Sync();
  one.Hotkey->Dispose();
  two.Hotkey->Dispose();
  EXPECT_EQ(first.Count(), 1);
  EXPECT_EQ(second.Count(), 1);
}

TEST_F(GlobalHotkeyXTest, AnAltCombinationMasksTheHeldAltWithAKeyThatTypesNothing) {
  Presses presses;
  auto registration = Register(GlobalHotkey::kCtrl | GlobalHotkey::kAlt, kKeyD, "Ctrl+Alt+D", presses);
  ASSERT_NE(registration.Hotkey, nullptr) << *registration.Error;
  X11Client user;
  KeyRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  // A keycode that the layout gives no meaning, so that pressing it types nothing in the focused
  // app.
  const std::optional<xcb_keycode_t> unused = user.Keyboard().UnusedKeycode();
  ASSERT_TRUE(unused.has_value());
  const SeenKey maskPress{true, *unused}, maskRelease{false, *unused};

  user.Press(XK_Control_L);
  user.Press(XK_Alt_L);
  user.Press(XK_d);
  // All three keys stay down until the callback has run. Letting Alt go earlier could put its
  // release ahead of the masking key and upset the order checked below.
  ASSERT_TRUE(presses.WaitFor(1));
  user.Release(XK_d);
  user.Release(XK_Alt_L);
  user.Release(XK_Control_L);
  user.Sync();  // the server passes on what it recorded when it answers
  const SeenKey altRelease{false, user.Keycode(XK_Alt_L)};
  const auto keys = recorder.WaitUntil([&](const auto& seen) { return KeyRecorder::Count(seen, altRelease) >= 1; });
  // Gives the position of the first match, or the size of the list when the key was never seen.
  // The counts checked next rule that out for the masking key.
  const auto at = [&](SeenKey key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
  ASSERT_EQ(KeyRecorder::Count(keys, maskPress), 1u);
  ASSERT_EQ(KeyRecorder::Count(keys, maskRelease), 1u);
  // The order must be D down, masking key down, masking key up, Alt up. Only then is another key
  // seen between Alt's press and its release.
  EXPECT_LT(at(SeenKey{true, user.Keycode(XK_d)}), at(maskPress));
  EXPECT_LT(at(maskPress), at(maskRelease));
  EXPECT_LT(at(maskRelease), at(altRelease)) << "the masking key came after Alt was let go";
}

TEST_F(GlobalHotkeyXTest, ACombinationWithoutAltSendsNoExtraKey) {
  Presses presses;
  auto registration = Register(GlobalHotkey::kCtrl, kKeyS, "Ctrl+S", presses);
  ASSERT_NE(registration.Hotkey, nullptr) << *registration.Error;
  X11Client user;
  KeyRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  user.Type({XK_Control_L, XK_s});
  ASSERT_TRUE(presses.WaitFor(1));
  user.Sync();
  const SeenKey ctrlRelease{false, user.Keycode(XK_Control_L)};
  const auto keys = recorder.WaitUntil([&](const auto& seen) { return KeyRecorder::Count(seen, ctrlRelease) >= 1; });
  const xcb_keycode_t unused = *user.Keyboard().UnusedKeycode();
  EXPECT_EQ(KeyRecorder::Count(keys, SeenKey{true, unused}), 0u);
  // Control down, S down, S up and Control up make four. A masking key would add two more.
  EXPECT_EQ(keys.size(), 4u) << "only the keys the user typed";
}

TEST_F(GlobalHotkeyXTest, DisposeTwiceIsSafeAndLetsTheCombinationGo) {
  Presses presses;
  auto registration = Register(GlobalHotkey::kCtrl, 'G', "Ctrl+G", presses);
  ASSERT_NE(registration.Hotkey, nullptr);
  registration.Hotkey->Dispose();
  registration.Hotkey->Dispose();
  X11Client other;
  // The server would refuse this grab while the hotkey still held the combination.
  EXPECT_TRUE(other.Grab(XCB_MOD_MASK_CONTROL, XK_g)) << "the combination was not let go";
  // Expects no such thread at all, not just no more than before, so the hotkeys of earlier tests
  // must have ended theirs too.
  EXPECT_EQ(HotkeyThreads(), 0);
}

}  // namespace
}  // namespace pelmorant
