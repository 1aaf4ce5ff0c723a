/*
 * Runs the whole rewrite flow, from the hotkey to the paste, with fakes for the engine, paster and
 * foreground and a hand-run queue for the UI. A press copies the selection and opens a window, a
 * submit asks the engine, and the result goes to the app, the clipboard or only the window's box.
 * Tests change fixture fields between steps and let the queue settle before they look at the
 * window. Status texts are compared in full, since they tell the user where the rewrite went.
 */
#include "viewmodels/text/SelectionRewriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/core/ManualDispatcher.h"
#include "viewmodels/text/RewriteFakes.h"

namespace pelmorant {
namespace {

// Builds settings exactly as given, with an optional preset that the hotkey runs straight away.
RewriteSettings Presets(std::vector<std::string> presets, std::optional<std::string> automatic = std::nullopt,
                        bool explain = false) {
  return RewriteSettings{std::make_shared<const std::vector<std::string>>(std::move(presets)), std::move(automatic),
                         explain};
}

class SelectionRewriterTest : public ::testing::Test {
 protected:
  // The callbacks read the fixture's fields at each call, so a test can change the focus, the
  // block, the settings or the save result after the rewriter has been built.
  RewriteServices Services() {
    return RewriteServices{rewriter_,
                           paster_,
                           foreground_,
                           ui_,
                           ui_,
                           [this] { return focus_; },
                           [this](const std::string& line) { log_.push_back(line); },
                           [this](const std::string& line) { errors_.push_back(line); },
                           [this] { return block_; },
                           [this] { ++settingsOpened_; },
                           [this] { return stored_; },
                           [this](const RewriteSettings& settings) {
                             // A failed save leaves the stored settings as they were, so a test
                             // can tell a change kept only in the window from one that was saved.
                             if (saves_) stored_ = settings;
                             return saves_;
                           },
                           [] { return std::optional<std::string>("Small 1B"); },
                           77};
  }

  // Runs the hotkey until the window has loaded and its work has settled.
  std::shared_ptr<RewriteWindowModel> Press() {
    StartDetached(rewriter().StartAsync(), [](std::exception_ptr) { FAIL(); });
    Settle();
    return rewriter().Window();
  }
  // Repeats because work that runs may post more; it ends with a pass that found nothing to run.
  // An answer held by the engine is not in the queue, so this returns while a rewrite is still
  // pending.
  void Settle() {
    while (ui_.RunPending() > 0) {
    }
  }
  // Built on first use, so a test can prepare the fields beforehand. Resetting selection_ gives
  // the next press a new rewriter with no window.
  SelectionRewriter& rewriter() {
    if (!selection_) {
      // Takes the place of the view: it counts the windows shown and reports each as loaded at
      // once, which is when an automatic preset starts.
      selection_ = std::make_unique<SelectionRewriter>(Services(), [this](const std::shared_ptr<RewriteWindowModel>& m) {
        ++shown_;
        m->Loaded();
      });
    }
    return *selection_;
  }

  ManualDispatcher ui_;
  HeldTextEngine engine_;
  TextRewriter rewriter_{engine_};
  FakeTextPaster paster_;
  FakeForeground foreground_;
  FocusedBox focus_{false, "hello world", false};
  RewriteBlock block_ = RewriteBlock::None;
  RewriteSettings stored_ = Presets({"Shorter", "Friendlier"});
  bool saves_ = true;
  int settingsOpened_ = 0, shown_ = 0;
  std::vector<std::string> log_, errors_;
  // Declared last so that it is destroyed first, while the services it refers to still exist.
  std::unique_ptr<SelectionRewriter> selection_;
};

// Only the ordinary app with a model gets its selection copied. The program's own window, a
// missing model and a terminal each open a window without touching the source.
TEST_F(SelectionRewriterTest, TheHotkeyOpensTheWindowForWhatIsInFront) {
  const struct Case {
    const char* Name;
    // The third value of the first case equals the 77 that ends the services, which is how the
    // program's own window is recognised.
    std::optional<FrontWindow> Front;
    RewriteBlock Block;
    bool Copies, HasSession;
    std::int32_t Width, Height;
    std::string Status;
  } cases[] = {
      {"own window", FrontWindow{1, 1, 77, "pelmorant", "Pelmorant"}, RewriteBlock::None, false, true, 600, 700,
       SelectionRewriter::kEmptyStatus},
      {"no model", FrontWindow{1, 1, 9, "gedit", "Gedit"}, RewriteBlock::NeedsModel, false, false, 480, 260,
       *TextRewriter::Message(RewriteBlock::NeedsModel)},
      {"terminal", FrontWindow{1, 1, 9, "xterm", "XTerm"}, RewriteBlock::None, false, true, 600, 700,
       SelectionRewriter::kTerminalStatus},
      {"selection", FrontWindow{1, 1, 9, "gedit", "Gedit"}, RewriteBlock::None, true, true, 600, 700,
       "Pick any, type anything else, or just Rewrite to fix spelling and grammar."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Drops the window of the previous case, which would otherwise be there when the next press
    // comes.
    selection_.reset();
    paster_.Copies = 0;
    foreground_.InFront = c.Front;
    block_ = c.Block;
    const auto window = Press();
    ASSERT_TRUE(window);
    EXPECT_EQ(paster_.Copies > 0, c.Copies);
    EXPECT_EQ(window->HasSession(), c.HasSession);
    EXPECT_EQ(window->NeedsModel(), c.Block == RewriteBlock::NeedsModel);
    EXPECT_EQ(window->Width(), c.Width);
    EXPECT_EQ(window->Height(), c.Height);
    EXPECT_EQ(window->Status(), c.Status);
    EXPECT_EQ(window->CancelLabel(), c.HasSession ? "Cancel" : "Close");
  }
  // Belongs to the last case, the only one that copies, so that case has to stay at the end. Both
  // counts are the 11 characters of "hello world".
  EXPECT_EQ(log_.back(),
            "Rewrite: 11 characters selected. Focus: read-only False, 11 characters.");
}

TEST_F(SelectionRewriterTest, AnAutomaticPresetRewritesAndPastesAtLoad) {
  stored_ = Presets({"Shorter", "Upper case"}, "Upper case");
  // The answer has a Windows line end. The box and the paste both get a plain newline, so the two
  // hold the same text.
  engine_.Replies.push_back(Result<TextAnswer>::Success({"HELLO\r\nWORLD", false}));
  const auto window = Press();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->Picked("Upper case"));
  ASSERT_EQ(engine_.Asks.size(), 1u);
  EXPECT_NE(engine_.Asks[0].User.find("Instruction: Upper case"), std::string::npos);
  // The press alone was enough: the preset ran as soon as the window had loaded, without a submit.
  ASSERT_EQ(paster_.Pasted, std::vector<std::string>{"HELLO\nWORLD"});
  EXPECT_TRUE(paster_.PasteUndoable);
  EXPECT_TRUE(window->PastedIntoApp());
  EXPECT_EQ(window->Text(), "HELLO\nWORLD");
  EXPECT_EQ(window->OriginalText(), "hello world");
  EXPECT_EQ(window->Status(), "Pasted into the app. Ctrl+Z there undoes it; this window stays to copy from or rewrite again.");
  EXPECT_EQ(window->CancelLabel(), "Close");
  EXPECT_EQ(window->PutBackLabel(), "Undo the paste in the app");

  // A window pastes into the app once. A second rewrite stays in the box, because the selection it
  // would replace is no longer the original.
  window->Submit();
  Settle();
  EXPECT_EQ(paster_.Pasted.size(), 1u);
  EXPECT_EQ(window->Status(), "Done. The first rewrite was pasted into the app; copy this one to use it.");
}

// Goes through the ways a paste can fail within one window: the app does not return, the clipboard
// is busy as well, and the paste itself fails.
TEST_F(SelectionRewriterTest, ASourceThatDoesNotComeBackGetsNothingAndTheResultGoesToTheClipboard) {
  const auto window = Press();
  ASSERT_TRUE(window);
  // Set after the press, so the window already knows its source. Activating it succeeds but the
  // focus check does not, and so no paste is even tried.
  foreground_.Holds = false;
  window->Submit();
  Settle();
  EXPECT_TRUE(paster_.Pasted.empty());
  EXPECT_EQ(paster_.Clipboard, std::vector<std::string>{"Fixed."});
  EXPECT_EQ(errors_.back(),
            "The app you were in did not come back to the front, so the rewrite is on the clipboard: paste it with "
            "Ctrl+V.");
  EXPECT_EQ(window->Status(), "⚠ The rewrite was not pasted, so it is here and on the clipboard: paste it with Ctrl+V.");

  paster_.ClipboardWorks = false;
  window->Submit();
  Settle();
  EXPECT_EQ(errors_.back(), "The app you were in did not come back to the front, and the clipboard was busy. Try again.");

  foreground_.Holds = true;
  // The app is back in front now, so the paste is attempted and fails by itself, which gives a
  // different message from the one for a lost app.
  paster_.PasteWorks = false;
  paster_.ClipboardWorks = true;
  window->Submit();
  Settle();
  EXPECT_EQ(errors_.back(), "The rewrite could not be pasted, so it is on the clipboard: paste it with Ctrl+V.");
  paster_.PasteWorks = true;
  window->Submit();
  Settle();
  // The fake also records failed attempts, so the two are the failed paste and the good one. A
  // failed paste does not use up the window's single paste.
  EXPECT_EQ(paster_.Pasted.size(), 2u);
  EXPECT_TRUE(window->PastedIntoApp());
}

// Holds the engine's answers to stop a rewrite, let one fail and close the window during a third.
TEST_F(SelectionRewriterTest, StopFailureAndClosingMidRewrite) {
  engine_.Hold = true;
  auto window = Press();
  ASSERT_TRUE(window);
  window->Submit();
  Settle();
  EXPECT_TRUE(window->Busy());
  EXPECT_EQ(window->CancelLabel(), "Stop");
  EXPECT_EQ(window->Status(), "Rewriting…");
  window->Submit();  // ignored while busy
  EXPECT_EQ(engine_.Waiting(), 1u);
  // Only requests the stop. The held question notices it once released, and the window then says
  // it was stopped instead of showing an error.
  window->CancelOrStop();
  engine_.Release();
  Settle();
  EXPECT_FALSE(window->Busy());
  EXPECT_EQ(window->Status(), "Stopped. Pick another prompt and Rewrite, or Cancel.");

  engine_.Replies.push_back(Result<TextAnswer>::Fail("The text model is not answering."));
  window->Submit();
  // No queue run is needed before this, because a submit reaches the engine within the call
  // itself.
  engine_.Release();
  Settle();
  EXPECT_EQ(window->Status(), "⚠ The text model is not answering.");
  EXPECT_EQ(log_.back(), "Rewrite failed: The text model is not answering.");

  window->Submit();
  Settle();
  window->Close();
  EXPECT_FALSE(window->IsOpen());
  EXPECT_FALSE(rewriter().Window());
  // Gives up the test's own reference, so the answer released next arrives for a window that the
  // test no longer keeps alive. It must neither crash nor paste.
  window.reset();
  engine_.Release();
  Settle();
  EXPECT_TRUE(paster_.Pasted.empty());
}

TEST_F(SelectionRewriterTest, ClosingWhilePastingLeavesTheClosedWindowAlone) {
  const auto window = Press();
  ASSERT_TRUE(window);
  // Closes the window from inside the paste, after the text was recorded but before the result is
  // known.
  paster_.DuringPaste = [this] { rewriter().CloseWindow(); };
  window->Submit();
  Settle();
  EXPECT_FALSE(window->IsOpen());
  EXPECT_EQ(paster_.Pasted.size(), 1u);
  // Still the text from before the close: the paste's outcome must not be written to a window that
  // is gone.
  EXPECT_EQ(window->Status(), "Pasting into the app…");
}

TEST_F(SelectionRewriterTest, ASecondPressActivatesABusyWindowAndReplacesAnIdleOne) {
  engine_.Hold = true;
  const auto first = Press();
  first->Submit();
  Settle();
  // The held rewrite keeps the window busy, so the press returns the same window and the work in
  // it is not lost.
  EXPECT_EQ(Press(), first);
  EXPECT_TRUE(first->IsOpen());
  // Stopping and releasing makes the window idle, after which a press closes it and opens a new
  // one.
  first->CancelOrStop();
  engine_.Release();
  Settle();
  const auto second = Press();
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->IsOpen());
}

TEST_F(SelectionRewriterTest, PressesWhileStartingAreIgnored) {
  // Both calls arrive while the first press is still copying. If the nested start got through, it
  // would copy again and run this hook once more.
  paster_.DuringCopy = [this] {
    StartDetached(rewriter().StartAsync(), [](std::exception_ptr) { FAIL(); });
    rewriter().OpenEmpty();
  };
  const auto window = Press();
  ASSERT_TRUE(window);
  EXPECT_EQ(paster_.Copies, 1);
  EXPECT_EQ(shown_, 1);
  // The copied text shows that the window comes from the first press and not from the request for
  // an empty one.
  EXPECT_EQ(window->Text(), "hello world");
  EXPECT_FALSE(rewriter().Starting());
}

// The outcome comes from the fake paster. Whatever it is, the original returns to the box; only
// the status differs.
TEST_F(SelectionRewriterTest, PutItBackReportsWhatTheUndoInTheAppDid) {
  const struct Case {
    ITextPaster::UndoOutcome Outcome;
    std::string Status;
  } cases[] = {
      {ITextPaster::UndoOutcome::Undone, "Put back in the app (its own Undo). The original is in the box here too."},
      {ITextPaster::UndoOutcome::NotInFront,
       "⚠ The app did not come back to the front, so nothing was undone there. Use Ctrl+Z in it, or copy the original "
       "from here."},
      {ITextPaster::UndoOutcome::ChangedSince,
       "⚠ The text in the app changed after the paste, so nothing was undone there. Use Ctrl+Z in it, or copy the "
       "original from here."},
      {ITextPaster::UndoOutcome::NotUndone,
       "⚠ Ctrl+Z in the app did not bring the original back. Use Ctrl+Z in it, or copy the original from here."},
  };
  for (const auto& c : cases) {
    selection_.reset();
    paster_.Undo = c.Outcome;
    const auto window = Press();
    window->Submit();
    Settle();
    ASSERT_TRUE(window->PastedIntoApp());
    // The first call after a paste also tries the undo in the app, and that chance is used up even
    // if it fails.
    window->PutBack();
    Settle();
    EXPECT_EQ(window->Text(), "hello world");
    EXPECT_EQ(window->Status(), c.Status);
    EXPECT_EQ(window->PutBackLabel(), "Put it back in the box");
    // From now on only the box is changed, so the status is there without running the queue.
    window->PutBack();
    EXPECT_EQ(window->Status(), "The original text is back in the box. Ctrl+Z brings the rewrite back.");
  }
}

TEST_F(SelectionRewriterTest, UndoUsesTheHistoryThenLeavesItToTheBox) {
  stored_ = Presets({"Shorter"});
  focus_.ReadOnly = true;  // a read-only page: the result stays here
  const auto window = Press();
  window->Submit();
  Settle();
  EXPECT_TRUE(paster_.Pasted.empty());
  EXPECT_EQ(window->Text(), "Fixed.");
  // True means that the window's own history took a step. False, as at the oldest entry, leaves
  // the key press to the text box.
  EXPECT_TRUE(window->Undo());
  EXPECT_EQ(window->Text(), "hello world");
  EXPECT_FALSE(window->Undo());
  EXPECT_TRUE(window->Redo());
  EXPECT_EQ(window->Text(), "Fixed.");
  // Typed text is not an entry of the history, so undoing it is the box's business.
  window->SetText("Fixed, then typed.");
  EXPECT_FALSE(window->Undo());
  window->CopyResult();
  EXPECT_EQ(paster_.Clipboard.back(), "Fixed, then typed.");
  EXPECT_EQ(window->Status(), "Copied.");
}

TEST_F(SelectionRewriterTest, ExplainOnAndOff) {
  // The first reply is for the rewrite. The second stays queued until explanations are switched
  // on, which asks about the rewrite already shown.
  engine_.Replies = {Result<TextAnswer>::Success({"Fixed.", false}), Result<TextAnswer>::Success({"- a typo", false})};
  const auto window = Press();
  window->Submit();
  Settle();
  EXPECT_FALSE(window->ExplanationShown());
  window->SetExplain(true);
  Settle();
  EXPECT_TRUE(stored_.Explain);
  EXPECT_TRUE(window->ExplanationShown());
  // A list dash in the answer is shown as a bullet.
  EXPECT_EQ(window->ExplanationText(), "• a typo");
  engine_.Hold = true;
  window->Submit();
  // Frees the rewrite only. Its explanation is a second question, which is then held in turn.
  engine_.Release();
  Settle();
  EXPECT_TRUE(window->Explaining());
  window->SetExplain(false);
  EXPECT_FALSE(window->ExplanationShown());
  // The explanation arrives after it was switched off and must not appear or replace the status.
  engine_.Release();
  Settle();
  EXPECT_EQ(window->Status(), "Explanations are off.");
}

TEST_F(SelectionRewriterTest, PromptButtonsChangeAndSaveTheSettings) {
  const auto window = Press();
  // Differs from the existing "Shorter" only in case, which is enough to count as a duplicate. The
  // typed text is kept so the user can go on editing it.
  window->SetInstruction("shorter");
  window->SaveAsButton();
  EXPECT_EQ(window->Status(), "There is already a button for that.");
  EXPECT_EQ(window->Instruction(), "shorter");
  window->SetInstruction("Warmer");
  window->SaveAsButton();
  EXPECT_TRUE(window->Picked("Warmer"));
  EXPECT_EQ(stored_.Presets->back(), "Warmer");
  window->SetAutoPreset("Warmer");
  // Choice 0 opens the window and waits, and the presets follow from 1, so Warmer, the third
  // preset, is 3.
  EXPECT_EQ(window->HotkeyChoice(), 3);
  EXPECT_EQ(window->Status(), "The hotkey now rewrites with “Warmer” straight away.");
  window->SetEditMode(true);
  // Removing the last preset ends edit mode, as nothing is left to edit, and removing the
  // automatic one sets the hotkey back to choice 0.
  for (const char* preset : {"Shorter", "Friendlier", "Warmer"}) window->RemovePreset(preset);
  EXPECT_FALSE(window->EditMode());
  EXPECT_FALSE(window->Picked("Warmer"));
  EXPECT_EQ(window->HotkeyChoice(), 0);
  EXPECT_EQ(window->HotkeyChoices(), std::vector<std::string>{"Open this window and wait"});

  // From here saving fails. The window still uses the new button and choice, but the stored
  // settings stay unchanged and the status says so.
  saves_ = false;
  window->SetInstruction("Formal");
  window->SaveAsButton();
  EXPECT_EQ(window->Status(),
            "⚠ The buttons could not be saved (Pelmorant's settings file could not be read), so they last only until "
            "this window closes.");
  // Formal is the only preset left, so it has index 1.
  window->ChooseHotkey(1);
  EXPECT_EQ(window->Settings().Auto, "Formal");
  EXPECT_EQ(window->Status(), "⚠ The choice could not be saved (Pelmorant's settings file could not be read).");
}

TEST(RewriteCountTest, CountsWordsAndUtf16Units) {
  EXPECT_EQ(RewriteWindowModel::CountText(""), "");
  EXPECT_EQ(RewriteWindowModel::CountText("a"), "1 word · 1 characters");
  // One emoji of four UTF-8 bytes lies outside the basic plane and takes two UTF-16 units, so it
  // counts as 2.
  EXPECT_EQ(RewriteWindowModel::CountText("\xF0\x9F\x98\x80"), "1 word · 2 characters");
  // The no-break space separates words like an ordinary one. Spaces and the newline count as
  // characters: 2 + 3 + 1 + 5 + 1 = 12.
  EXPECT_EQ(RewriteWindowModel::CountText("  two\u00A0words\n"), "2 words · 12 characters");
  EXPECT_EQ(RewriteWindowModel::CountText(std::string(1234, 'x')), "1 word · 1,234 characters");
}

}  // namespace
}  // namespace pelmorant
