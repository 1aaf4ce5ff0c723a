#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// xcb's XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <mutex>

#include "engine/text/TextPaster.h"
#include "model/core/ManualDispatcher.h"
#include "platform/desktop/front/X11Clipboard.h"
#include "support/ClipboardKept.h"
#include "support/CommandOutput.h"
#include "support/PrivateXServer.h"
#include "support/RunTask.h"
#include "support/SpawnedProgram.h"
#include "support/TextPeer.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using testing::TextPeer;

// The keyboard group the server has locked now (0 for the first).
int KeyboardGroup() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
  xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
  const int group = state ? state->lockedGroup : -1;
  std::free(state);
  xcb_disconnect(c);
  return group;
}

// The copied text, or the sentence of the failure.
std::string Said(const TextPaster::Copied& copied) {
  return copied.Text.Ok() ? copied.Text.Value() : *copied.Text.Error();
}

// A private X server per test with the paster on it; the test program "textpeer" is the app in
// front, xclip another program on the clipboard.
class TextPasterX11Test : public ::testing::Test {
 protected:
  template <typename T>
  T Run(Task<T> task) {
    return testing::RunOnDispatcher(ui_, std::move(task));
  }

  // Puts `text` on the clipboard from xclip, which stays to serve it, and waits until it owns it.
  std::unique_ptr<testing::SpawnedProgram> OfferWithXclip(const std::string& text) {
    const std::uint32_t seen = watcher_->Sequence();
    auto owner = std::make_unique<testing::SpawnedProgram>(
        "/bin/sh", std::vector<std::string>{"-c", "printf %s \"$1\" | xclip -quiet -selection clipboard -i", "sh", text});
    EXPECT_TRUE(watcher_->WaitForChange(seen, std::chrono::seconds(10)));
    return owner;
  }

  std::string ClipboardText() { return watcher_->ReadText().Text.value_or("<none>"); }

  std::vector<std::string> Errors() {
    const std::lock_guard lock(mutex_);
    return errors_;
  }
  std::vector<std::string> Logged() {
    const std::lock_guard lock(mutex_);
    return log_;
  }

  testing::PrivateXServer x_;
  ManualDispatcher ui_;
  std::mutex mutex_;
  std::vector<std::string> log_, errors_;
  TextPaster paster_{ui_,
                     [this](const std::string& line) {
                       const std::lock_guard lock(mutex_);
                       log_.push_back(line);
                     },
                     [this](const std::string& line) {
                       const std::lock_guard lock(mutex_);
                       errors_.push_back(line);
                     }};
  // Another client of the clipboard, for the test to look with.
  std::unique_ptr<X11Clipboard> watcher_ = X11Clipboard::Open();
};

TEST_F(TextPasterX11Test, CopyTakesTheSelectionAndPutsTheUserTextBack) {
  const auto owner = OfferWithXclip("the user's text");
  TextPeer peer({"--text", "hello world", "--selected"});
  const TextPaster::Copied copied = Run(paster_.CopySelectionAsync([] { return false; }));
  EXPECT_EQ(Said(copied), "hello world");
  EXPECT_FALSE(copied.Whole);
  const std::optional<ClipboardSnapshot> after = watcher_->Take();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Text(), "the user's text");
  ASSERT_TRUE(after->Find("x-kde-passwordManagerHint"));
  EXPECT_EQ(after->Find("x-kde-passwordManagerHint")->Bytes, (std::vector<std::uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));
}

TEST_F(TextPasterX11Test, CopyGivesBackHtmlPictureAndTextByteForByte) {
  TextPeer holder({"--offer-rich"}, false);
  ASSERT_TRUE(holder.Printed("offered"));
  ASSERT_TRUE(watcher_->WaitForChange(0, std::chrono::seconds(10)));
  const std::optional<ClipboardSnapshot> before = watcher_->Take();
  ASSERT_TRUE(before);
  ASSERT_TRUE(before->Find("image/png"));
  ASSERT_TRUE(before->Find("text/html"));
  TextPeer peer({"--text", "selected words", "--selected"});
  EXPECT_EQ(Said(Run(paster_.CopySelectionAsync([] { return false; }))), "selected words");
  const std::optional<ClipboardSnapshot> after = watcher_->Take();
  ASSERT_TRUE(after);
  testing::ExpectKeptByteForByte(*before, *after);
}

TEST_F(TextPasterX11Test, HeldHotkeyKeysSendNoKeyAndSayToLetGo) {
  TextPeer peer({"--text", "words", "--selected"});
  testing::X11Client user;
  user.Press(XK_Super_L);
  user.Sync();
  EXPECT_EQ(Said(Run(paster_.CopySelectionAsync([] { return false; }))),
            "Let go of the keys once the hotkey is pressed, then try again.");
  EXPECT_FALSE(Run(paster_.Paste("new")));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Could not paste the text: Ctrl, Alt, Shift or Super was still held 2 s "
                                               "after the hotkey (let go of the keys once it is pressed). Try again."});
  user.Release(XK_Super_L);
  user.Sync();
  EXPECT_EQ(Said(Run(paster_.CopySelectionAsync([] { return false; }))), "words");
}

TEST_F(TextPasterX11Test, CopyWorksInTheRussianGroupOfTheKeyboard) {
  testing::CommandOutput("setxkbmap -layout us,ru -option grp:shifts_toggle");
  testing::X11Client user;
  // Both Shift keys together switch to the second group.
  user.Type({XK_Shift_L, XK_Shift_R});
  user.Sync();
  ASSERT_EQ(KeyboardGroup(), 1);
  TextPeer peer({"--text", "по-русски", "--selected"});
  EXPECT_EQ(Said(Run(paster_.CopySelectionAsync([] { return false; }))), "по-русски");
}

TEST_F(TextPasterX11Test, AnEmptyClipboardIsEmptyAgainAfterACopy) {
  TextPeer peer({"--text", "alone", "--selected"});
  EXPECT_EQ(Said(Run(paster_.CopySelectionAsync([] { return false; }))), "alone");
  const std::optional<ClipboardSnapshot> after = watcher_->Take();
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->Formats.empty());
}

TEST_F(TextPasterX11Test, WithoutASelectionOnlyAnEditableBoxGetsCtrlA) {
  struct Case {
    std::string Field;
    bool CanSelectAll;
    std::string Expected;
    bool Whole;
  };
  const std::vector<Case> cases = {
      {"line", true, "all of it", true},
      {"multi", true, "all of it", true},
      {"password", false, "Nothing was selected, so type or paste the text here.", false},
      {"readonly", false, "Nothing was selected, so type or paste the text here.", false},
  };
  for (const Case& c : cases) {
    TextPeer peer({"--field", c.Field, "--text", "all of it"});
    bool asked = false;
    const TextPaster::Copied copied = Run(paster_.CopySelectionAsync([&] {
      asked = true;
      return c.CanSelectAll;
    }));
    EXPECT_TRUE(asked) << c.Field;
    EXPECT_EQ(Said(copied), c.Expected) << c.Field;
    EXPECT_EQ(copied.Whole, c.Whole) << c.Field;
  }
}

TEST_F(TextPasterX11Test, NoKeyGoesToAWindowThatLeftTheFront) {
  const auto owner = OfferWithXclip("kept");
  TextPeer peer({"--text", "secret", "--selected"});
  const TextPaster::Copied copied = Run(paster_.CopySelectionAsync([] { return true; }, [] { return false; }));
  EXPECT_EQ(Said(copied), "The app you were in is no longer in front, so nothing was copied. Try again.");
  EXPECT_EQ(ClipboardText(), "kept");
}

TEST_F(TextPasterX11Test, AnOwnerThatNeverAnswersIsABusyClipboard) {
  // An owner that never reads its requests.
  xcb_connection_t* silent = xcb_connect(nullptr, nullptr);
  const xcb_window_t window = xcb_generate_id(silent);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(silent)).data;
  xcb_create_window(silent, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    screen->root_visual, 0, nullptr);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(silent, xcb_intern_atom(silent, 0, 9, "CLIPBOARD"), nullptr);
  xcb_set_selection_owner(silent, window, atom->atom, XCB_CURRENT_TIME);
  std::free(atom);
  std::free(xcb_get_input_focus_reply(silent, xcb_get_input_focus(silent), nullptr));
  TextPeer peer({"--text", "words", "--selected"});
  EXPECT_EQ(Said(Run(paster_.CopySelectionAsync([] { return false; }))),
            "Another app is holding the clipboard. Try again.");
  EXPECT_FALSE(Run(paster_.Paste("new")));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Could not paste the text: another app is holding the clipboard. Try again."});
  xcb_disconnect(silent);
}

TEST_F(TextPasterX11Test, APasteLandsAndTheUserTextComesBack) {
  for (const std::string delay : {"0", "1000"}) {
    const auto owner = OfferWithXclip("the user's text");
    TextPeer peer({"--paste-after", delay});
    EXPECT_TRUE(Run(paster_.Paste("pasted text"))) << delay;
    EXPECT_TRUE(peer.Shows("pasted text")) << delay;
    EXPECT_EQ(ClipboardText(), "the user's text") << delay;
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(TextPasterX11Test, AWindowThatNeverFetchesFailsAndKeepsTheTextOnTheClipboard) {
  const auto owner = OfferWithXclip("the user's text");
  TextPeer peer({"--ignore-paste"});
  bool failed = false;
  // Another program (as a clipboard manager would) reads the pasted text meanwhile.
  std::unique_ptr<testing::SpawnedProgram> reader;
  EXPECT_FALSE(Run(paster_.Paste("pasted text", [&] { failed = true; }, [&] {
    reader = std::make_unique<testing::SpawnedProgram>(
        "/bin/sh", std::vector<std::string>{"-c", "xclip -selection clipboard -o > /dev/null"});
    return true;
  })));
  EXPECT_TRUE(failed);
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"Could not paste the text: the app in front did not take the text. Try again."});
  EXPECT_EQ(ClipboardText(), "pasted text");
}

TEST_F(TextPasterX11Test, APasteForAWindowNoLongerInFrontLeavesTheTextOnTheClipboard) {
  TextPeer peer({});
  bool failed = false;
  EXPECT_FALSE(Run(paster_.Paste("pasted text", [&] { failed = true; }, [] { return false; })));
  EXPECT_TRUE(failed);
  EXPECT_EQ(Errors(), std::vector<std::string>{
                          "Could not paste the text: the app it was meant for was no longer in front. Try again."});
  EXPECT_EQ(ClipboardText(), "pasted text");
}

TEST_F(TextPasterX11Test, UndoWithoutAReadableFieldPressesCtrlZOnceInFront) {
  TextPeer peer({"--text", "before"});
  // Without an accessibility bus the field cannot be read, even for an undoable paste.
  ASSERT_TRUE(Run(paster_.Paste(" and after", {}, {}, true)));
  ASSERT_TRUE(peer.Shows("before and after"));
  EXPECT_EQ(Run(paster_.UndoAsync([] { return true; })), TextPaster::UndoOutcome::Undone);
  EXPECT_TRUE(peer.Shows("before"));
  EXPECT_EQ(Run(paster_.UndoAsync([] { return false; })), TextPaster::UndoOutcome::NotInFront);
}

TEST_F(TextPasterX11Test, TheUserCopyReachesOtherPrograms) {
  EXPECT_TRUE(paster_.Copy("for the user"));
  EXPECT_EQ(testing::CommandOutput("xclip -selection clipboard -o"), "for the user");
  const std::optional<ClipboardSnapshot> now = watcher_->Take();
  ASSERT_TRUE(now);
  EXPECT_FALSE(now->Find("x-kde-passwordManagerHint"));
}

}  // namespace
}  // namespace pelmorant
