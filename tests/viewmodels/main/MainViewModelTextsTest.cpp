// The saved texts of the main view model (slots, the next text in turn, what a paste takes and
// what "app.json" keeps) and the Text tab's state.
#include <fstream>
#include <string>
#include <vector>

#include "model/rewrite/TextRewriter.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant::testing {
namespace {

using A = HotkeyAction;

// The presets and choices, whichever lists hold them.
std::string Described(const std::optional<RewriteSettings>& settings) {
  // An absent value becomes "none", so both sides of a comparison are plain strings that a failed
  // expectation can print.
  return settings ? settings->ToString() : "none";
}

// The tests name slots by the number the user sees, counted from 1, and check state on two sides:
// Shown and Next read the rows in memory, while SavedTexts reads the file again.
class MainViewModelTextsTest : public MainViewModelTest {
 protected:
  // Saves `texts` (slot 1 first) as the preferences, then initialises the view model.
  void StartWith(std::vector<std::string> texts) {
    // The file has to be written before InitializeAsync runs, because the rows are filled from the
    // preferences at that point.
    AppPreferences saved;
    saved.Texts = SavedTextSettings{std::make_shared<std::vector<std::string>>(std::move(texts))};
    // A fatal assertion returns from the function it stands in, which is why this helper returns
    // void.
    ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
    Run(vm_->InitializeAsync());
  }
  // Slot numbers start at 1 and list indices at 0, so Slot(3) reads index 2. Slot(0) would wrap to
  // a huge index, which at() rejects with an exception.
  SavedTextRow& Slot(std::int32_t number) { return *vm_->SavedTexts()->Items().at(static_cast<std::size_t>(number - 1)); }
  std::vector<std::int32_t> Shown() {
    // The list holds the hidden rows too, so visibility is read from each row and not from the
    // list's size.
    std::vector<std::int32_t> shown;
    for (const auto& row : vm_->SavedTexts()->Items()) {
      if (row->IsShown()) shown.push_back(row->Number());
    }
    return shown;
  }
  std::vector<std::int32_t> Next() {
    // Collected as a list, although one row at most should be marked, so that two rows marked at
    // once would fail the comparison.
    std::vector<std::int32_t> next;
    for (const auto& row : vm_->SavedTexts()->Items()) {
      if (row->IsNext()) next.push_back(row->Number());
    }
    return next;
  }
  std::optional<std::int32_t> TakeNextNumber() {
    // This is a real take: it moves the turn on to the next slot with text, and gives no number
    // once nothing is left.
    const std::optional<MainViewModel::TakenText> taken = vm_->TakeNextText();
    return taken ? std::optional<std::int32_t>(taken->Number) : std::nullopt;
  }
  std::vector<std::string> SavedTexts() {
    const auto loaded = AppPreferences::TryLoad(folder_.Path());
    EXPECT_TRUE(loaded.Ok());
    // A failed load or preferences without texts end as a null pointer here and as an empty list
    // below, so the caller's comparison fails instead of the test crashing.
    const auto& texts = loaded.Ok() && loaded.Value().Texts ? loaded.Value().Texts->Texts : nullptr;
    return texts ? *texts : std::vector<std::string>{};
  }
};

// With text in slots 2 and 5 only, the turn goes 2, 5, nothing, and after a restart 2 again; the
// empty slots 1, 3 and 4 are passed over.
TEST_F(MainViewModelTextsTest, TheNextTextGoesThroughTheSlotsThatHoldText) {
  StartWith({"", "second", "", "", "fifth"});
  EXPECT_EQ(Shown(), (std::vector<std::int32_t>{2, 5}));
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 2");
  EXPECT_EQ(Next(), std::vector<std::int32_t>{2});
  // Drops the names announced during the start, so that WasRaised below can only find what the
  // take itself announced.
  TakeRaised();

  const std::optional<MainViewModel::TakenText> first = vm_->TakeNextText();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Number, 2);
  EXPECT_EQ(first->Text, "second");
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 5");
  EXPECT_EQ(Next(), std::vector<std::int32_t>{5});
  EXPECT_TRUE(WasRaised("NextTextStatus"));

  EXPECT_EQ(TakeNextNumber(), 5);
  EXPECT_EQ(vm_->NextTextStatus(), "All pasted. Restart to begin again at Text 1.");
  EXPECT_TRUE(Next().empty());
  // A take past the end hands out nothing and logs a line, and the turn stays at the end until
  // RestartTexts.
  EXPECT_EQ(TakeNextNumber(), std::nullopt);
  EXPECT_EQ(Logged().back(), "Next text: nothing left to paste (Restart begins again at Text 1).");

  // Restart goes back to the front of the slots; slot 1 is empty, so slot 2 is the first one
  // offered.
  vm_->RestartTexts();
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 2");
  EXPECT_EQ(Next(), std::vector<std::int32_t>{2});
}

// No preferences are saved beforehand. The status tells "no texts at all" apart from "all pasted",
// while the log line of a take is the same in both cases.
TEST_F(MainViewModelTextsTest, WithEverySlotEmptyNothingIsPasted) {
  Run(vm_->InitializeAsync());
  EXPECT_EQ(vm_->NextTextStatus(), "No texts yet: press Add text.");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(TakeNextNumber(), std::nullopt);
  EXPECT_EQ(Logged().back(), "Next text: nothing left to paste (Restart begins again at Text 1).");
}

TEST_F(MainViewModelTextsTest, ASlotsOwnHotkeyTakesItsTextWithLfLineEndings) {
  StartWith({"one", "", "a\r\nb\rc\nd\u0085e\u2028f\u2029g\fh"});
  // An empty Logged means the call must add no log line. Numbers outside 1 to 10 are ignored
  // silently, while an empty slot within the range says so in the log.
  const struct Case {
    std::int32_t Number;
    std::optional<std::string> Taken;
    std::optional<std::string> Logged;
  } cases[] = {
      {0, std::nullopt, std::nullopt},
      {11, std::nullopt, std::nullopt},
      {2, std::nullopt, "Text 2 is empty: nothing pasted."},
      {1, "one", std::nullopt},
      {3, "a\nb\nc\nd\ne\nf\ng\nh", std::nullopt},
  };
  for (const Case& c : cases) {
    // Counting the lines first shows whether this call logged anything; the last line alone could
    // come from an earlier case.
    const std::size_t before = Logged().size();
    EXPECT_EQ(vm_->TakeText(c.Number), c.Taken) << c.Number;
    if (c.Logged) {
      ASSERT_EQ(Logged().size(), before + 1) << c.Number;
      EXPECT_EQ(Logged().back(), *c.Logged);
    } else {
      EXPECT_EQ(Logged().size(), before) << c.Number;
    }
  }
  // A slot's own hotkey leaves the next text where it was.
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 1");
  // Slots 1 and 3 were taken by number above, yet slot 1 is still the one in turn.
  EXPECT_EQ(vm_->TakeNextText()->Text, "one");
}

TEST_F(MainViewModelTextsTest, AFailedPasteOfTheNextTextKeepsItNext) {
  StartWith({"", "second", "", "", "fifth"});
  EXPECT_EQ(TakeNextNumber(), 2);
  EXPECT_EQ(TakeNextNumber(), 5);
  // Both texts are taken, so the position is past slot 5. Reporting 5 as not pasted moves it back
  // there, and the next take would offer "fifth" again.
  vm_->NextTextNotPasted(5);
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 5");
  // A slot at or after the position (as its own hotkey takes it) and numbers out of range change nothing.
  for (const std::int32_t number : {5, 7, 0, 11}) {
    vm_->NextTextNotPasted(number);
    EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 5") << number;
  }
}

TEST_F(MainViewModelTextsTest, AddTextShowsTheHiddenSlotsInOrderUpToTen) {
  // Slot 2 holds text and is already shown, which leaves nine hidden slots: 1 and 3 to 10.
  StartWith({"", "second"});
  EXPECT_TRUE(vm_->CanAddText());
  std::vector<std::int32_t> added;
  while (const std::shared_ptr<SavedTextRow> row = vm_->AddText()) added.push_back(row->Number());
  EXPECT_EQ(added, (std::vector<std::int32_t>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(vm_->CanAddText());
  // Clears the names from the nine additions, so the check below proves that a refused AddText
  // announces nothing.
  TakeRaised();
  EXPECT_EQ(vm_->AddText(), nullptr);
  EXPECT_TRUE(TakeRaised().empty());
}

TEST_F(MainViewModelTextsTest, EditsAreCutSavedOnceAndShownAgainAtTheNextStart) {
  StartWith({"", "second"});
  const auto appJson = folder_ / "app.json";
  ino_t inode = Inode(appJson);
  Slot(2).SetText("second");
  EXPECT_EQ(Inode(appJson), inode) << "the same text saves nothing";

  vm_->AddText();
  // 9,999 letters and an emoji (two UTF-16 units) across the limit: the emoji is dropped whole.
  const std::string letters(9'999, 'a');
  // The text is 9,999 + 2 = 10,001 units long. A cut at 10,000 would leave half of the emoji's
  // surrogate pair, so the result stops at 9,999.
  Slot(1).SetText(letters + "\U0001F600");
  EXPECT_EQ(Slot(1).Text(), letters);
  EXPECT_NE(Inode(appJson), inode);
  // The inode is read again after each expected save, so the next check measures one edit only.
  inode = Inode(appJson);
  Slot(2).SetText("");
  EXPECT_NE(Inode(appJson), inode) << "each edit saves";
  EXPECT_EQ(Shown(), (std::vector<std::int32_t>{1, 2})) << "an emptied row stays shown";
  // The file keeps all ten slots, empty ones included, because a text's place in the list is its
  // slot number.
  EXPECT_EQ(SavedTexts(), (std::vector<std::string>{letters, "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(vm_->NextTextStatus(), "Next: Text 1");

  // Stands for a program restart on the same folder. The new view model is not connected to the
  // fixture's log or to raised_.
  vm_.reset();
  vm_ = MainViewModel::Create(host_, nullptr, folder_.Path(), folder_ / "program", clock_, ui_, pool_);
  Run(vm_->InitializeAsync());
  // Slot 2 stayed visible while it was being edited, but a fresh start shows only slots that hold
  // text.
  EXPECT_EQ(Shown(), std::vector<std::int32_t>{1});
  EXPECT_EQ(Slot(1).Text(), letters);
}

TEST_F(MainViewModelTextsTest, ARowKeptAfterTheViewModelWentSavesNothing) {
  StartWith({"first"});
  // The shared pointer keeps the row alive after its view model is gone, as a window still holding
  // it would.
  const std::shared_ptr<SavedTextRow> kept = vm_->SavedTexts()->Items().front();
  const ino_t inode = Inode(folder_ / "app.json");
  vm_.reset();
  kept->SetText("edited");
  EXPECT_EQ(kept->Text(), "edited");
  EXPECT_EQ(Inode(folder_ / "app.json"), inode);
}

TEST_F(MainViewModelTextsTest, AFailedSaveKeepsTheEditAndShowsTheError) {
  StartWith({"first"});
  const auto appJson = folder_ / "app.json";
  // A folder in the file's place: the preferences cannot be replaced.
  std::filesystem::remove(appJson);
  std::filesystem::create_directories(appJson / "in the way");
  // The row keeps the new text although the save fails, so the user's typing is not lost; the
  // failure shows in ErrorMessage.
  Slot(1).SetText("edited");
  EXPECT_EQ(Slot(1).Text(), "edited");
  EXPECT_TRUE(vm_->ErrorMessage());
}

TEST_F(MainViewModelTextsTest, HotkeysShowInTheSlotsAndTheTextToolRows) {
  Run(vm_->InitializeAsync());
  // Relies on the actions for the text slots having consecutive values from Text1, so that adding
  // 2 gives slot 3.
  const A text3 = static_cast<A>(static_cast<int>(A::Text1) + 2);
  EXPECT_EQ(Slot(3).Keys(), "Ctrl+Shift+3");
  // An empty result means the hotkey was accepted. A default Hotkey, as used below, turns the
  // action off.
  EXPECT_EQ(vm_->SetHotkey(text3, Hotkey{Hotkey::kCtrl | Hotkey::kAlt, 'T'}), std::nullopt);
  EXPECT_EQ(Slot(3).Keys(), "Ctrl+Alt+T");
  EXPECT_EQ(vm_->SetHotkey(text3, Hotkey{}), std::nullopt);
  EXPECT_EQ(Slot(3).Keys(), "Off");

  // Both references are held across the hotkey changes below, so the rows must be updated in place
  // and not replaced.
  const ShortcutRow& rewrite = *vm_->TextShortcuts()->Items().at(0);
  const ShortcutRow& grab = *vm_->TextShortcuts()->Items().at(1);
  EXPECT_EQ(rewrite.Keys(), (std::vector<std::string>{"Ctrl", "Shift", "E"}));
  EXPECT_EQ(rewrite.Caption(), "Ctrl+Shift+E copies the text selected in any app and opens Rewrite with AI.");
  EXPECT_EQ(vm_->RewriteHotkeyText(), rewrite.Caption());
  EXPECT_EQ(grab.Caption(),
            "Ctrl+Alt+R then drag around text anywhere on the screen to copy it (Esc or a right-click cancels).");
  EXPECT_EQ(vm_->NextTextHotkeyText(), "Ctrl+Alt+N pastes the next text into the app you are in.");

  TakeRaised();
  for (const A action : {A::RewriteText, A::CaptureText, A::NextText}) {
    EXPECT_EQ(vm_->SetHotkey(action, Hotkey{}), std::nullopt);
  }
  const std::string none = "No hotkey: set one in Settings \u203a Hotkeys.";
  EXPECT_TRUE(rewrite.IsOff());
  EXPECT_EQ(rewrite.Caption(), none);
  EXPECT_TRUE(grab.IsOff());
  EXPECT_EQ(grab.Caption(), none);
  EXPECT_EQ(vm_->RewriteHotkeyText(), none);
  EXPECT_EQ(vm_->NextTextHotkeyText(), none);
  EXPECT_TRUE(WasRaised("RewriteHotkeyText"));
  EXPECT_TRUE(WasRaised("NextTextHotkeyText"));
}

TEST_F(MainViewModelTextsTest, TheTextTabSaysWhichModelRewrites) {
  Run(vm_->InitializeAsync());
  EXPECT_EQ(vm_->RewriteModelText(), "");
  EXPECT_FALSE(vm_->RewriteNeedsModel());

  // Both locals are captured by reference and asked at each read, so changing them changes the
  // view model's answer without another Set call.
  RewriteBlock block = RewriteBlock::NeedsModel;
  std::optional<std::string> name;
  vm_->SetRewriteBlocked([&] { return block; });
  EXPECT_EQ(vm_->RewriteModelText(), TextRewriter::Message(RewriteBlock::NeedsModel));
  EXPECT_TRUE(vm_->RewriteNeedsModel());

  block = RewriteBlock::None;
  EXPECT_EQ(vm_->RewriteModelText(), "Uses the text model on this computer: your text never leaves it.");
  vm_->SetTextModelName([&] { return name; });
  EXPECT_EQ(vm_->RewriteModelText(), "Uses the text model on this computer: your text never leaves it.");
  name = "Small Model 3B";
  EXPECT_EQ(vm_->RewriteModelText(), "Uses Small Model 3B, on this computer: your text never leaves it.");
  EXPECT_FALSE(vm_->RewriteNeedsModel());

  // Changing a captured local announces nothing by itself; RefreshTextTab is what makes bound
  // readers ask again.
  TakeRaised();
  vm_->RefreshTextTab();
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"RewriteModelText", "RewriteNeedsModel"}));
}

TEST_F(MainViewModelTextsTest, RewritePresetsAreSavedOnlyWithLoadedPreferences) {
  Run(vm_->InitializeAsync());
  EXPECT_EQ(Described(vm_->Rewrite()), Described(RewriteSettings{}.Valid()));
  // Built from the Valid() form, the same form in which the view model reports its defaults.
  const RewriteSettings chosen = RewriteSettings{}.Valid().Add("Shorter please").WithExplain(true);
  EXPECT_TRUE(vm_->SaveRewrite(chosen));
  EXPECT_EQ(Described(vm_->Rewrite()), Described(chosen));
  const auto loaded = AppPreferences::TryLoad(folder_.Path());
  ASSERT_TRUE(loaded.Ok());
  EXPECT_EQ(Described(loaded.Value().Rewrite), Described(chosen));
}

TEST_F(MainViewModelTextsTest, WithoutPreferencesTheRewritePresetsAreNotSaved) {
  // The JSON breaks off inside the array, so loading fails. The temporary stream closes at the end
  // of the statement, before the view model reads the file.
  std::ofstream(folder_ / "app.json", std::ios::binary) << "{\"texts\": [";
  Run(vm_->InitializeAsync());
  // The refusal leaves the presets in memory unchanged too, so the view model does not show a
  // choice that was never stored.
  EXPECT_FALSE(vm_->SaveRewrite(RewriteSettings{}.Valid().Add("Shorter please")));
  EXPECT_EQ(Described(vm_->Rewrite()), Described(RewriteSettings{}.Valid()));
}

}  // namespace
}  // namespace pelmorant::testing
