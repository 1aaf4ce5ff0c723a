// The hotkeys block of the main view model: the page's key sequences and what they leave in the
// rows and in "app.json", the capture events, and the registration statuses the shell reports.
#include <string>
#include <vector>

#include "viewmodels/main/MainViewModelTestKit.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant::testing {
namespace {

using A = HotkeyAction;
// These are bits joined with |, so a combination is a mask plus a key: Ctrl+Shift+A is {kCtrl |
// kShift, 'A'}. F5 alone has mask 0, a held pair has key 0, and a default Hotkey{} shows as "Off".
constexpr std::int32_t kAlt = Hotkey::kAlt, kCtrl = Hotkey::kCtrl, kShift = Hotkey::kShift;
// Virtual-key codes as the page passes them.
constexpr std::int32_t kLeftShift = 160, kLeftCtrl = 162, kLeftAlt = 164, kBackspace = 8, kTab = 9, kEscape = 27;
constexpr std::int32_t kF4 = 115, kF5 = 116, kF3 = 114, kF10 = 121, kPeriod = 190;

// One thing the user does on the page.
struct Step {
  // What decides how Key is read: Begin takes it as an action's number, Down and Up take it as a
  // key code. ResetAll reads neither number, so both may stay 0.
  enum Kind { Begin, Down, Up, ResetAll } What;
  std::int32_t Key = 0;  // the action for Begin
  std::int32_t Modifiers = 0;
};
// The action travels as a plain number so that one aggregate can hold any kind of step; Do casts
// it back before starting the capture.
Step BeginOn(A action) { return {Step::Begin, static_cast<std::int32_t>(action)}; }
// The modifiers are those held once the event has happened. Pressing Shift while Ctrl is down
// passes kCtrl | kShift, and letting Shift go again passes kCtrl alone.
Step Press(std::int32_t key, std::int32_t modifiers) { return {Step::Down, key, modifiers}; }
Step Release(std::int32_t key, std::int32_t modifiers) { return {Step::Up, key, modifiers}; }
Step ResetEverything() { return {Step::ResetAll}; }

// Records what the view model announces and gives the tests a small script language for the page,
// plus one way to read a row and one to read the saved file.
class MainViewModelHotkeysTest : public MainViewModelTest {
 protected:
  // Initialization finishes before anything is subscribed, so whatever start-up announces stays
  // out of the records. Tests that expect an empty changes_ or a count of exactly 1 depend on this
  // order.
  void SetUp() override {
    Run(vm_->InitializeAsync());
    // The event hands over a reference, and push_back stores a copy, so earlier entries keep the
    // settings as they were when announced.
    vm_->HotkeysChanged.Subscribe([this](const HotkeySettings& settings) { changes_.push_back(settings); });
    vm_->HotkeyCaptureStarted.Subscribe([this] { ++started_; });
    vm_->HotkeyCaptureEnded.Subscribe([this] { ++ended_; });
  }
  // Runs the steps; whether the page should take the last key.
  bool Do(const std::vector<Step>& steps) {
    // Begin and ResetAll leave this value alone, so the result belongs to the last key event even
    // when a reset follows it. In "reset all" the true comes from Escape, not from the final step.
    // A script without keys returns false.
    bool handled = false;
    for (const Step& step : steps) {
      switch (step.What) {
        case Step::Begin: vm_->BeginHotkeyCapture(static_cast<A>(step.Key)); break;
        case Step::Down: handled = vm_->HotkeyCaptureKeyDown(step.Key, step.Modifiers); break;
        case Step::Up: handled = vm_->HotkeyCaptureKeyUp(step.Key, step.Modifiers); break;
        case Step::ResetAll: vm_->ResetAllHotkeys(); break;
      }
    }
    return handled;
  }
  // Uses the action's number as the row index, which holds as long as the rows stand in
  // enumeration order. An action without a row makes at() throw instead of reading past the end.
  HotkeyRow& Row(A action) { return *vm_->Hotkeys()->Items().at(static_cast<std::size_t>(action)); }
  // Reads the preferences from the folder again instead of asking the view model, so a change that
  // was never written shows up here. A failed load is recorded with EXPECT, because ASSERT cannot
  // be used in a function that returns a value, and the read then goes on with default
  // preferences.
  Hotkey Saved(A action) {
    const auto loaded = AppPreferences::TryLoad(folder_.Path());
    EXPECT_TRUE(loaded.Ok());
    const AppPreferences prefs = loaded.Ok() ? loaded.Value() : AppPreferences{};
    // Preferences without a hotkeys entry count as default settings, so an absent entry gives the
    // action's default and not an error.
    return prefs.Hotkeys.value_or(HotkeySettings{}).Get(action);
  }

  std::vector<HotkeySettings> changes_;
  int started_ = 0, ended_ = 0;
};

// Each case plays a script on the same view model and then compares the row, the capture flag, the
// settings in memory and the saved file.
TEST_F(MainViewModelHotkeysTest, KeySequencesOnThePage) {
  // These texts come from PlatformText, so the table follows its wording. The first is a suffix:
  // the expected status is the refused combination followed by it, as in "Alt+F4" + desktop.
  const std::string desktop = PlatformText::BelongsToDesktop();
  const std::string press = PlatformText::PressReason(false);
  // While Capturing is true the row shows the prompt, yet Stored is still the old combination: a
  // refused key explains itself in Status and lets the user try again. A combination used by
  // another row is different, since it ends the capture and leaves the reason behind. Handled is
  // false for Tab, for a fixed row and for a key released on a press action, so the page keeps
  // those keys.
  const struct Case {
    const char* Name;
    std::vector<Step> Steps;
    A Checked;  // the row looked at
    std::string ComboText, Status;
    Hotkey Stored;
    bool Changed, Capturing, Handled;
  } cases[] = {
      {"Ctrl+Shift+A",
       {BeginOn(A::Draw), Press(kLeftCtrl, kCtrl), Press(kLeftShift, kCtrl | kShift), Press('A', kCtrl | kShift)},
       A::Draw, "Ctrl+Shift+A", "", {kCtrl | kShift, 'A'}, true, false, true},
      {"Ctrl+Shift+A again on another row",
       {BeginOn(A::Draw), Press('A', kCtrl | kShift), BeginOn(A::Whiteboard), Press('A', kCtrl | kShift)},
       A::Whiteboard, "Ctrl+Alt+B", "Ctrl+Shift+A is used by Draw.", {kCtrl | kAlt, 'B'}, false, false, true},
      {"a lone letter on Draw", {BeginOn(A::Draw), Press('D', 0)}, A::Draw, "Press keys\u2026", press,
       {kCtrl | kAlt, 'D'}, false, true, true},
      {"F5 alone", {BeginOn(A::Draw), Press(kF5, 0)}, A::Draw, "F5", "", {0, kF5}, true, false, true},
      {"Alt+F4", {BeginOn(A::Draw), Press(kLeftAlt, kAlt), Press(kF4, kAlt)}, A::Draw, "Press keys\u2026",
       "Alt+F4" + desktop, {kCtrl | kAlt, 'D'}, false, true, true},
      {"Shift+F10", {BeginOn(A::Draw), Press(kF10, kShift)}, A::Draw, "Press keys\u2026", "Shift+F10" + desktop,
       {kCtrl | kAlt, 'D'}, false, true, true},
      {"Ctrl+Alt+F3, a console switch", {BeginOn(A::Draw), Press(kF3, kCtrl | kAlt)}, A::Draw, "Press keys\u2026",
       "Ctrl+Alt+F3" + desktop, {kCtrl | kAlt, 'D'}, false, true, true},
      {"a key that is no hotkey key", {BeginOn(A::Draw), Press(kPeriod, kCtrl | kAlt)}, A::Draw, "Press keys\u2026",
       "Use a letter, a digit or F1\u2013F24.", {kCtrl | kAlt, 'D'}, false, true, true},
      {"Alt+W on Write text", {BeginOn(A::WriteText), Press(kLeftAlt, kAlt), Press('W', kAlt)}, A::WriteText,
       "Alt+W", "", {kAlt, 'W'}, true, false, true},
      {"Alt+W on Draw", {BeginOn(A::Draw), Press('W', kAlt)}, A::Draw, "Press keys\u2026", press,
       {kCtrl | kAlt, 'D'}, false, true, true},
      {"Fading draw: Ctrl and Shift, Shift let go",
       {BeginOn(A::FadingDraw), Press(kLeftCtrl, kCtrl), Press(kLeftShift, kCtrl | kShift),
        Release(kLeftShift, kCtrl)},
       A::FadingDraw, "Ctrl+Shift", "", {kCtrl | kShift, 0}, true, false, true},
      {"Fading draw: only Ctrl let go", {BeginOn(A::FadingDraw), Press(kLeftCtrl, kCtrl), Release(kLeftCtrl, 0)},
       A::FadingDraw, "Press keys\u2026", PlatformText::HoldReason(), {kCtrl | kAlt, 0}, false, true, true},
      {"Fading draw: a key", {BeginOn(A::FadingDraw), Press('A', kCtrl | kShift)}, A::FadingDraw, "Press keys\u2026",
       PlatformText::HoldReason(), {kCtrl | kAlt, 0}, false, true, true},
      {"Fading draw: a key let go is ignored", {BeginOn(A::FadingDraw), Release('A', kCtrl)}, A::FadingDraw,
       "Press keys\u2026", "", {kCtrl | kAlt, 0}, false, true, true},
      {"Size wheel: Shift let go", {BeginOn(A::SizeWheel), Press(kLeftShift, kShift), Release(kLeftShift, 0)},
       A::SizeWheel, "Shift", "", {kShift, 0}, true, false, true},
      {"a key let go on a press action is not taken", {BeginOn(A::Draw), Release(kLeftCtrl, 0)}, A::Draw,
       "Press keys\u2026", "", {kCtrl | kAlt, 'D'}, false, true, false},
      {"Backspace", {BeginOn(A::Draw), Press(kBackspace, 0)}, A::Draw, "Off", "", {}, true, false, true},
      {"Escape", {BeginOn(A::Draw), Press(kEscape, 0)}, A::Draw, "Ctrl+Alt+D", "", {kCtrl | kAlt, 'D'}, false,
       false, true},
      {"Tab moves on", {BeginOn(A::Draw), Press(kTab, 0)}, A::Draw, "Press keys\u2026", "", {kCtrl | kAlt, 'D'},
       false, true, false},
      {"a fixed row never captures", {BeginOn(A::Switch), Press(kF5, 0)}, A::Switch, "Ctrl+Alt+S", "",
       {kCtrl | kAlt, 'S'}, false, false, false},
      {"reset all",
       {BeginOn(A::Draw), Press(kBackspace, 0), BeginOn(A::Whiteboard), Press('D', 0), Press(kEscape, 0),
        ResetEverything()},
       A::Draw, "Ctrl+Alt+D", "", {kCtrl | kAlt, 'D'}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one view model. Some, such as Alt+F4, leave a capture running, and others,
    // such as "F5 alone", leave a changed row, so both are undone before the next script starts.
    vm_->EndHotkeyCapture();
    vm_->ResetAllHotkeys();
    EXPECT_EQ(Do(c.Steps), c.Handled);
    EXPECT_EQ(Row(c.Checked).ComboText(), c.ComboText);
    EXPECT_EQ(Row(c.Checked).Status(), c.Status);
    EXPECT_EQ(Row(c.Checked).IsChanged(), c.Changed);
    EXPECT_EQ(Row(c.Checked).IsCapturing(), c.Capturing);
    // The row's own flag and the view model's flag have to agree. This works with one expected
    // value because a script that ends while capturing does so on the row being checked.
    EXPECT_EQ(vm_->IsCapturingHotkey(), c.Capturing);
    // Memory and file are compared with the same value, so a refused combination must reach
    // neither, and an accepted one must be written without a separate save.
    EXPECT_EQ(vm_->CurrentHotkeys().Get(c.Checked), c.Stored);
    EXPECT_EQ(Saved(c.Checked), c.Stored);
  }
}

// Gives three rows something to lose, a changed key, a combination switched off and a refusal
// text, adds a failed registration on a fourth, and expects one reset to clear them all.
TEST_F(MainViewModelHotkeysTest, ResetAllClearsEveryStatusAndRestoresEveryDefault) {
  // A lone D is refused on Whiteboard, and its reason stays on the row after Escape ends the
  // capture. That leftover text is what the reset has to clear.
  Do({BeginOn(A::Draw), Press(kF5, 0), BeginOn(A::Text3), Press(kBackspace, 0), BeginOn(A::Whiteboard),
      Press('D', 0), Press(kEscape, 0)});
  vm_->SetHotkeyStatus(A::Snapshot, {std::nullopt, "XGrabKey(Ctrl+Alt+W) failed: BadValue"});
  // These checks make sure there is something to reset. Without them the loop below could pass on
  // rows that were at their defaults all along.
  ASSERT_FALSE(Row(A::Whiteboard).Status().empty());
  ASSERT_TRUE(Row(A::Text3).IsChanged());
  vm_->ResetAllHotkeys();
  for (const auto& row : vm_->Hotkeys()->Items()) {
    EXPECT_EQ(row->Status(), "") << row->Title();
    EXPECT_FALSE(row->IsChanged()) << row->Title();
    EXPECT_EQ(row->ComboText(), HotkeySettings::Default(row->Action()).Describe()) << row->Title();
  }
  EXPECT_EQ(Saved(A::Draw), HotkeySettings::Default(A::Draw));
  // The F5 choice was announced earlier, so the last entry can equal default settings only if the
  // reset made its own announcement after it.
  EXPECT_EQ(changes_.back(), HotkeySettings{});
}

// Pins the order that Row() relies on, the rows at which a group heading appears, and the refusal
// for an action whose combination is fixed.
TEST_F(MainViewModelHotkeysTest, RowsFollowTheEnumerationWithTheirGroups) {
  ASSERT_EQ(vm_->Hotkeys()->Count(), std::size_t(kHotkeyActionCount));
  std::vector<std::string> headers;
  for (const auto& row : vm_->Hotkeys()->Items()) {
    // A heading is present on the first row of a group and absent on the others, so joining it
    // with the row's title checks both the order of the groups and where each one begins.
    if (row->Header()) headers.push_back(*row->Header() + " at " + row->Title());
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"Recording at Record screen", "Presenting at Draw",
                                               "Texts at Next text", "Fixed at Switch"}));
  EXPECT_EQ(Row(A::Text10).Title(), "Text 10");
  EXPECT_EQ(Row(A::Pet4).Title(), "Pet action 4");
  // SetHotkey returns the text of a refusal, or nullopt when the combination is accepted.
  EXPECT_EQ(vm_->SetHotkey(A::Pet1, Hotkey{kCtrl | kAlt, 'P'}), "Pet action 1 cannot be changed.");
}

// Moving from one row to another is one continuous capture: Draw gets its combination text back,
// but neither event is raised at the switch.
TEST_F(MainViewModelHotkeysTest, CaptureEventsMarkOneCaptureAcrossRows) {
  vm_->BeginHotkeyCapture(A::Draw);
  vm_->BeginHotkeyCapture(A::Whiteboard);
  EXPECT_FALSE(Row(A::Draw).IsCapturing());
  EXPECT_EQ(Row(A::Draw).ComboText(), "Ctrl+Alt+D");
  EXPECT_EQ(Row(A::Whiteboard).ComboText(), "Press keys\u2026");
  EXPECT_EQ(started_, 1);
  EXPECT_EQ(ended_, 0);
  vm_->EndHotkeyCapture();
  // Ending a capture that is already over does nothing, so the count stays at 1.
  vm_->EndHotkeyCapture();
  EXPECT_EQ(ended_, 1);
  EXPECT_TRUE(changes_.empty()) << "nothing was typed";
}

// Choosing the combination already in force is accepted, hence nullopt, but is not announced.
// Ctrl+Shift+D differs from the default Ctrl+Alt+D and gives exactly one entry.
TEST_F(MainViewModelHotkeysTest, AChangeIsAnnouncedOnceAndAnUnchangedComboNotAtAll) {
  EXPECT_EQ(vm_->SetHotkey(A::Draw, Hotkey{kCtrl | kAlt, 'D'}), std::nullopt);
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(vm_->SetHotkey(A::Draw, Hotkey{kCtrl | kShift, 'D'}), std::nullopt);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].Get(A::Draw), (Hotkey{kCtrl | kShift, 'D'}));
}

// Covers two kinds of bad stored settings: a combination that is another action's default, and one
// that the action does not accept.
TEST_F(MainViewModelHotkeysTest, StoredConflictsAreCleanedAtStart) {
  AppPreferences stored;
  // The entries are keyed by the action's name. Ctrl+Alt+D on Whiteboard collides with Draw's
  // default, and the stored choice wins, so Draw is switched off. Alt+Q is not accepted for Fade,
  // which falls back to Ctrl+Alt+F.
  stored.Hotkeys = HotkeySettings{std::make_shared<const std::map<std::string, Hotkey>>(
      std::map<std::string, Hotkey>{{"Whiteboard", Hotkey{kCtrl | kAlt, 'D'}}, {"Fade", Hotkey{kAlt, 'Q'}}})};
  ASSERT_TRUE(stored.Save(folder_.Path()).Ok());
  // SetUp has already initialized this model from the folder, so a second run is needed to take in
  // the file just saved.
  Run(vm_->InitializeAsync());
  EXPECT_EQ(Row(A::Whiteboard).ComboText(), "Ctrl+Alt+D");
  EXPECT_EQ(Row(A::Draw).ComboText(), "Off") << "its default was taken by a stored choice";
  EXPECT_EQ(Row(A::Fade).ComboText(), "Ctrl+Alt+F") << "Alt+Q does not suit Fade";
}

// Follows one row through a failure nobody asked for, a failure right after a choice, and a
// success, to separate what belongs on the row from what belongs in the error bar.
TEST_F(MainViewModelHotkeysTest, ACombinationTakenElsewhereIsSaidInTheErrorBarOnlyWhenJustChosen) {
  const std::string taken = "Ctrl+Shift+A is already taken by another app (or another Pelmorant).";
  // A status holds the registered combination and the reason for a failure. The long "already
  // taken" reason is shortened on the row, and because no SetHotkey came before it, the error bar
  // stays empty.
  vm_->SetHotkeyStatus(A::Draw, {std::nullopt, "Ctrl+Alt+D is already taken by another app (or another Pelmorant)."});
  EXPECT_EQ(Row(A::Draw).Status(), "Taken by another app");
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt) << "the user did not just choose it";

  // Choosing the combination first is what makes the next failure count as the user's own, so the
  // same kind of status now also fills the error bar.
  ASSERT_EQ(vm_->SetHotkey(A::Draw, Hotkey{kCtrl | kShift, 'A'}), std::nullopt);
  vm_->SetHotkeyStatus(A::Draw, {std::nullopt, taken});
  EXPECT_EQ(vm_->ErrorMessage(), "Ctrl+Shift+A is already used by another app (the desktop does not say which). "
                                 "Choose another combination for Draw.");
  // A later success for the same combination does not take the message away. It is gone once
  // another combination, here F5, has been chosen and registered.
  vm_->SetHotkeyStatus(A::Draw, {"Ctrl+Shift+A", std::nullopt});
  EXPECT_TRUE(vm_->HasError()) << "reported once only";

  ASSERT_EQ(vm_->SetHotkey(A::Draw, Hotkey{0, kF5}), std::nullopt);
  vm_->SetHotkeyStatus(A::Draw, {"F5", std::nullopt});
  EXPECT_EQ(Row(A::Draw).Status(), "");
  EXPECT_FALSE(vm_->HasError());

  // A reason that is not the "already taken" text goes to the row unchanged.
  vm_->SetHotkeyStatus(A::Snapshot, {std::nullopt, "XGrabKey(Ctrl+Alt+W) failed: BadValue"});
  EXPECT_EQ(Row(A::Snapshot).Status(), "XGrabKey(Ctrl+Alt+W) failed: BadValue");
}

// The sentence is built from the combination and its registration status. A failure reason is put
// in brackets with a small first letter, while the row keeps the capital; a success drops the
// brackets, and an empty Hotkey replaces the whole sentence.
TEST_F(MainViewModelHotkeysTest, TheScreenRecordingTextFollowsItsHotkey) {
  vm_->SetHotkeyStatus(A::RecordScreen, {std::nullopt, "Off in test mode"});
  EXPECT_EQ(vm_->ScreenRecordingHotkeyText(), "Ctrl+Shift+R (off in test mode) starts and stops a recording from any app");
  EXPECT_EQ(Row(A::RecordScreen).Status(), "Off in test mode");
  vm_->SetHotkeyStatus(A::RecordScreen, {"Ctrl+Shift+R", std::nullopt});
  EXPECT_EQ(vm_->ScreenRecordingHotkeyText(), "Ctrl+Shift+R starts and stops a recording from any app");
  vm_->SetHotkey(A::RecordScreen, Hotkey{});
  EXPECT_EQ(vm_->ScreenRecordingHotkeyText(), "No hotkey: set one in Settings \u203a Hotkeys");
}

// The shortcut rows split a combination into separate key names and raise their properties only
// when their own keys change.
TEST_F(MainViewModelHotkeysTest, ShortcutRowsShowTheKeysInForce) {
  const auto& draw = vm_->PresentShortcuts()->Items().at(0);
  ASSERT_EQ(draw->Action(), A::Draw);
  EXPECT_EQ(draw->PropertyName(), "DrawHotkeyText");
  EXPECT_EQ(draw->Keys(), (std::vector<std::string>{"Ctrl", "Alt", "D"}));
  std::vector<std::string> announced;
  draw->SubscribePropertyChanged(
      [&](Observable&, const PropertyChangedEventArgs& args) { announced.emplace_back(args.PropertyName); });
  // Changing Snapshot must not disturb Draw's row, whose keys are the same as before.
  vm_->SetHotkey(A::Snapshot, Hotkey{0, kF5});
  EXPECT_TRUE(announced.empty()) << "the same keys again";
  vm_->SetHotkey(A::Draw, Hotkey{});
  EXPECT_TRUE(draw->IsOff());
  // Switching the action off raises three properties, and the comparison also fixes their order
  // and that none is raised twice.
  EXPECT_EQ(announced, (std::vector<std::string>{"Keys", "IsOff", "Caption"}));
  EXPECT_EQ(vm_->TextShortcuts()->Items().at(0)->Keys(), (std::vector<std::string>{"Ctrl", "Shift", "E"}));
}

// Each modifier has a general, a left and a right code: 16, 160 and 161 all give Shift. An
// ordinary key and the Windows key, 91, give 0, so neither adds a modifier.
TEST(HotkeyModifierTest, LeftAndRightKeysGiveTheirModifier) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{16, kShift}, {160, kShift}, {161, kShift}, {17, kCtrl},
                                                         {162, kCtrl},  {163, kCtrl},  {18, kAlt},    {164, kAlt},
                                                         {165, kAlt},   {'A', 0},      {91, 0}};
  for (const auto& [key, bit] : cases) EXPECT_EQ(MainViewModel::ModifierOf(key), bit) << key;
}

}  // namespace
}  // namespace pelmorant::testing
