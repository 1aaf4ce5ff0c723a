// The saved-text hotkeys on a private X server: the shell's hotkeys with the action table, the
// real text paster, and the test program "textpeer" as the app in front, pressed through XTest.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>

#include "Pelmorant.App/shell/ShellHotkeys.h"
#include "engine/text/TextPaster.h"
#include "support/CountWaiter.h"
#include "support/CountingDispatcher.h"
#include "support/PrivateXServer.h"
#include "support/TextPeer.h"
#include "support/X11Keys.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

class SavedTextHotkeysXTest : public MainViewModelTest {
 protected:
  void SetUp() override {
    AppPreferences saved;
    saved.Texts = SavedTextSettings{std::make_shared<std::vector<std::string>>(
        std::vector<std::string>{"", "two\r\nlines", "", "", "five"})};
    ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
    Run(vm_->InitializeAsync());
    hotkeys_.emplace(ShellHotkeys::Setup{.Log = [](const std::string&) {},
                                         .Ui = counting_,
                                         .Pool = pool_,
                                         .Quitting = &quitting_,
                                         .SetHolding = [](bool) {},
                                         .Paster = [this]() -> TextPaster& { return paster_; }});
    hotkeys_->RegisterHotkeys(vm_);
  }
  void TearDown() override {
    hotkeys_.reset();
    MainViewModelTest::TearDown();
  }

  // Types the combination and runs the press the shell posts to the UI thread. Only the shell's
  // posts are counted: a paste's result, which may come back late, goes to the UI thread uncounted.
  void Press(const std::vector<xcb_keysym_t>& keys) {
    const int before = counting_->posted.Count();
    user_.Type(keys);
    user_.Sync();
    ASSERT_TRUE(counting_->posted.WaitFor(before + 1));
    ui_->RunPending();
  }

  PrivateXServer x_{640, 480};
  X11Client user_;
  inline static std::atomic<int> quitting_{0};
  const std::shared_ptr<CountingDispatcher> counting_ = std::make_shared<CountingDispatcher>(ui_);
  TextPaster paster_{*ui_, [](const std::string&) {},
                     [this](const std::string& text) {
                       ui_->Post([this, text] {
                         if (vm_) vm_->SetErrorMessage(text);
                       });
                     }};
  std::optional<ShellHotkeys> hotkeys_;
};

TEST_F(SavedTextHotkeysXTest, ASlotsHotkeyPastesItsTextWithLfLines) {
  TextPeer peer({"--field", "multi"});
  Press({XK_Control_L, XK_Shift_L, XK_2});
  EXPECT_TRUE(peer.Shows("two\\nlines"));
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 2") << "a slot's own hotkey leaves the next text";
}

TEST_F(SavedTextHotkeysXTest, NextTextPastesTheSlotsInOrder) {
  TextPeer peer({"--field", "multi"});
  Press({XK_Control_L, XK_Alt_L, XK_n});
  EXPECT_TRUE(peer.Shows("two\\nlines"));
  Press({XK_Control_L, XK_Alt_L, XK_n});
  EXPECT_TRUE(peer.Shows("two\\nlinesfive"));
  EXPECT_EQ(vm_->NextTextStatus(), "All pasted. Restart to begin again at Text 1.");
}

TEST_F(SavedTextHotkeysXTest, AWindowThatNeverTakesTheTextKeepsTheSameSlotNext) {
  TextPeer peer({"--ignore-paste"});
  Press({XK_Control_L, XK_Alt_L, XK_n});
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 5");
  ui_->RunUntil([&] { return vm_->HasError() && vm_->NextTextStatus() == "Next: Text 2"; });
  EXPECT_EQ(vm_->ErrorMessage(), "Could not paste the text: the app in front did not take the text. Try again.");
}

}  // namespace
}  // namespace pelmorant
