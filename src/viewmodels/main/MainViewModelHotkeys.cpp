// The hotkeys block of the main view model: the rows of the hotkeys page, the capture of a new
// combination from the page's keys, its checks, and the registration status of each action.
#include <utility>

#include "model/core/BindableMembers.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant {
namespace {

// Key codes that HotkeyCaptureKeyDown handles itself before it considers a key as part of a
// combination.
constexpr std::int32_t kBackspace = 8;
constexpr std::int32_t kTab = 9;
constexpr std::int32_t kEscape = 27;
constexpr std::int32_t kDelete = 46;

// Actions from kFirstFixedHotkeyAction on are fixed. The lower bound rejects a negative number
// cast to the enum, which RowOf could not find a row for.
bool IsChangeable(HotkeyAction action) {
  return static_cast<std::int32_t>(action) >= 0 && action < kFirstFixedHotkeyAction;
}
bool IsWheel(HotkeyAction action) { return action == HotkeyAction::ColorWheel || action == HotkeyAction::SizeWheel; }
// Actions made of held modifiers only.
bool IsHold(HotkeyAction action) { return action == HotkeyAction::FadingDraw || IsWheel(action); }

HotkeyAction ActionAt(std::int32_t index) { return static_cast<HotkeyAction>(index); }

// The hotkeys shown beside a tool, and the view-model text each mirrors.
constexpr std::pair<HotkeyAction, const char*> kPresentShortcuts[] = {
    {HotkeyAction::Draw, "DrawHotkeyText"},
    {HotkeyAction::FadingDraw, "FadingDrawHotkeyText"},
    {HotkeyAction::Whiteboard, "WhiteboardHotkeyText"},
    {HotkeyAction::ClickWave, "ClickWaveHotkeyText"},
    {HotkeyAction::WriteText, "WriteTextHotkeyText"},
    {HotkeyAction::Fade, "FadeHotkeyText"},
    {HotkeyAction::ColorWheel, "WheelHotkeyText"},
    {HotkeyAction::SizeWheel, "SizeWheelHotkeyText"},
    {HotkeyAction::CaptureText, "CaptureTextHotkeyText"},
    {HotkeyAction::NextText, "NextTextHotkeyText"}};
// CaptureText stands in both tables under different property names, because each row mirrors its
// own view-model text.
constexpr std::pair<HotkeyAction, const char*> kTextShortcuts[] = {{HotkeyAction::RewriteText, "RewriteHotkeyText"},
                                                                   {HotkeyAction::CaptureText, "GrabTextHotkeyText"}};

}  // namespace

// Adds one row per action in enum order, so that the row at index i belongs to the action numbered
// i. RowOf looks rows up by that number, so sorting or filtering hotkeyRows_ would make it return
// the wrong row.
void MainViewModel::MakeHotkeyRows() {
  for (std::int32_t i = 0; i < kHotkeyActionCount; ++i) {
    hotkeyRows_->Add(std::make_shared<HotkeyRow>(ActionAt(i), HotkeyTitle(ActionAt(i)), HotkeyHeader(ActionAt(i))));
  }
  for (const auto& [action, propertyName] : kPresentShortcuts) {
    presentShortcuts_->Add(std::make_shared<ShortcutRow>(action, HotkeyTitle(action), propertyName));
  }
  for (const auto& [action, propertyName] : kTextShortcuts) {
    textShortcuts_->Add(std::make_shared<ShortcutRow>(action, HotkeyTitle(action), propertyName));
  }
}

// Needs MakeHotkeyRows to have run. The bounds-checked at() makes an action without a row fail
// instead of reading past the list.
HotkeyRow& MainViewModel::RowOf(HotkeyAction action) const {
  return *hotkeyRows_->Items().at(static_cast<std::size_t>(action));
}

const std::shared_ptr<MainViewModel::HotkeyList>& MainViewModel::Hotkeys() const {
  CheckThread("Hotkeys");
  return hotkeyRows_;
}

const HotkeySettings& MainViewModel::CurrentHotkeys() const {
  CheckThread("CurrentHotkeys");
  return hotkeys_;
}

bool MainViewModel::IsCapturingHotkey() const {
  CheckThread("IsCapturingHotkey");
  return capturing_.has_value();
}

const std::shared_ptr<MainViewModel::ShortcutList>& MainViewModel::PresentShortcuts() const {
  CheckThread("PresentShortcuts");
  return presentShortcuts_;
}

const std::shared_ptr<MainViewModel::ShortcutList>& MainViewModel::TextShortcuts() const {
  CheckThread("TextShortcuts");
  return textShortcuts_;
}

void MainViewModel::InitializeHotkeys() {
  CheckThread("InitializeHotkeys");
  // Without preferences, or without saved hotkeys in them, default-constructed settings are used.
  // Loading only fills hotkeys_ and the rows: it saves nothing and does not raise HotkeysChanged.
  const HotkeySettings stored = preferences_ && preferences_->Hotkeys ? *preferences_->Hotkeys : HotkeySettings{};
  hotkeys_ = stored.Valid();
  RefreshHotkeyRows();
}

// Returns no value when the combination is accepted, also when it equals the current one, and
// otherwise the text of the refusal. Validity is tested before conflicts, so an invalid
// combination is never reported as used by another action. A refusal leaves hotkeys_ untouched and
// appears in the action's row.
std::optional<std::string> MainViewModel::SetHotkey(HotkeyAction action, Hotkey hotkey) {
  CheckThread("SetHotkey");
  if (!IsChangeable(action)) return HotkeyTitle(action) + " cannot be changed.";
  std::optional<std::string> error;
  if (!HotkeySettings::IsValidFor(action, hotkey)) {
    error = InvalidHotkeyReason(action, hotkey);
  } else if (const std::optional<HotkeyAction> other = hotkeys_.ConflictWith(action, hotkey)) {
    error = hotkey.Describe() + " is used by " + HotkeyTitle(*other) + ".";
  }
  RowOf(action).SetStatus(error.value_or(std::string()));
  if (error) return error;
  // Comes after the row's status is set, so entering the current combination again clears an old
  // message there but neither saves nor raises HotkeysChanged.
  if (hotkey == hotkeys_.Get(action)) return std::nullopt;
  // Remembers whose combination the user has just chosen, so that SetHotkeyStatus can answer with
  // an error message and not only in the row. It is set before ChangeHotkeys raises its event, so
  // a status reported during that event already finds it. Removing a hotkey leaves nothing to wait
  // for.
  setByUser_ = hotkey.IsEmpty() ? std::nullopt : std::optional<HotkeyAction>(action);
  ChangeHotkeys(hotkeys_.With(action, hotkey));
  return std::nullopt;
}

// Stores, saves and refreshes the rows before raising HotkeysChanged, so that handlers find the
// view model up to date. Without preferences_ the change is kept in memory only.
void MainViewModel::ChangeHotkeys(HotkeySettings settings) {
  CheckThread("ChangeHotkeys");
  hotkeys_ = std::move(settings);
  if (preferences_) {
    // Works on a copy of the whole preferences and replaces just the hotkeys, so the other saved
    // settings survive.
    AppPreferences next = *preferences_;
    next.Hotkeys = hotkeys_;
    SavePreferences(std::move(next));
  }
  RefreshHotkeyRows();
  HotkeysChanged.Raise(hotkeys_);
}

void MainViewModel::ResetAllHotkeys() {
  CheckThread("ResetAllHotkeys");
  for (const std::shared_ptr<HotkeyRow>& row : hotkeyRows_->Items()) {
    // Old messages refer to combinations about to be replaced. Rows of fixed actions keep their
    // status.
    if (IsChangeable(row->Action()) && !row->Status().empty()) row->SetStatus(std::string());
  }
  ChangeHotkeys(HotkeySettings{});
}

void MainViewModel::RefreshHotkeyRows() {
  CheckThread("RefreshHotkeyRows");
  for (const std::shared_ptr<HotkeyRow>& row : hotkeyRows_->Items()) {
    const Hotkey hotkey = hotkeys_.Get(row->Action());
    // Only the text gives way to the prompt during a capture. The changed mark below still follows
    // the stored hotkey, so it stays put until a new combination is accepted.
    if (row->IsCapturing()) {
      row->SetComboText("Press keys\u2026");
    } else {
      row->SetComboText(hotkey.IsEmpty() ? std::string("Off") : hotkey.Describe());
    }
    row->SetChanged(IsChangeable(row->Action()) && hotkey != HotkeySettings::Default(row->Action()));
  }
  // Covers only the empty case. When there is a combination, SetHotkeyStatus supplies the text
  // once its registration is reported.
  if (hotkeys_.Get(HotkeyAction::RecordScreen).IsEmpty()) {
    Set(screen_.HotkeyText, std::string("No hotkey: set one in Settings \u203a Hotkeys"), "ScreenRecordingHotkeyText");
  }
  NotifyPresentHotkeys();
}

void MainViewModel::SetHotkeyStatus(HotkeyAction action, const HotkeyStatus& status) {
  CheckThread("SetHotkeyStatus");
  // The case is recognised by its wording: an error without "already taken" is shown in the row as
  // it stands and leads to no error message. Whoever produces that text has to keep the phrase.
  const bool taken = status.Error && status.Error->find("already taken") != std::string::npos;
  RowOf(action).SetStatus(!status.Error ? std::string() : taken ? std::string("Taken by another app") : *status.Error);
  // Only the first report after the user's own choice goes beyond the row. Reports for other
  // actions, or later ones for the same action, just update the row's status.
  if (setByUser_ == action) {
    setByUser_.reset();
    if (taken) {
      hotkeyConflict_ = hotkeys_.Get(action).Describe() + " is already used by another app (" +
                        PlatformText::HolderUnknown() + "). Choose another combination for " + HotkeyTitle(action) +
                        ".";
      SetErrorMessage(hotkeyConflict_);
    } else if (hotkeyConflict_ && ErrorMessage() == hotkeyConflict_) {
      // Reached when the new combination was not taken. The comparison above ensures that only the
      // conflict text written here is cleared, while an unrelated error stays visible.
      SetErrorMessage(std::nullopt);
    }
  }
  if (action != HotkeyAction::RecordScreen) return;
  // Test mode is shown as part of the text with no error passed on, so the recording hotkey does
  // not appear as failed.
  if (status.Error == "Off in test mode") {
    SetScreenRecordingHotkey(hotkeys_.Get(action).Describe() + " (off in test mode)", std::nullopt);
  } else {
    SetScreenRecordingHotkey(status.Combo.value_or(std::string()), status.Error);
  }
}

void MainViewModel::BeginHotkeyCapture(HotkeyAction action) {
  CheckThread("BeginHotkeyCapture");
  if (!IsChangeable(action)) return;
  // Read before capturing_ is overwritten. Moving the capture from one action to another raises no
  // second HotkeyCaptureStarted, so each start is matched by a single HotkeyCaptureEnded.
  const bool wasCapturing = capturing_.has_value();
  if (capturing_) RowOf(*capturing_).SetCapturing(false);
  capturing_ = action;
  RowOf(action).SetCapturing(true);
  RefreshHotkeyRows();
  Notify("IsCapturingHotkey");
  if (!wasCapturing) HotkeyCaptureStarted.Raise();
}

void MainViewModel::EndHotkeyCapture() {
  CheckThread("EndHotkeyCapture");
  if (!capturing_) return;
  // std::exchange empties capturing_ before the row changes, so anything reacting to the row
  // already finds no capture running.
  RowOf(*std::exchange(capturing_, std::nullopt)).SetCapturing(false);
  RefreshHotkeyRows();
  Notify("IsCapturingHotkey");
  HotkeyCaptureEnded.Raise();
}

// Returns whether the capture used up the key. It is false only when nothing is being captured or
// for Tab, which is left to the page while the capture goes on.
bool MainViewModel::HotkeyCaptureKeyDown(std::int32_t key, std::int32_t modifiers) {
  CheckThread("HotkeyCaptureKeyDown");
  if (!capturing_) return false;
  const HotkeyAction action = *capturing_;
  // Tested first and without regard to modifiers, so these two keys remove the hotkey and cannot
  // become part of one.
  if (key == kBackspace || key == kDelete) {
    SetHotkey(action, Hotkey{});
    EndHotkeyCapture();
    return true;
  }
  if (key == kTab) return false;
  if (key == kEscape) {
    EndHotkeyCapture();
    return true;
  }
  // A modifier alone waits here for the key that completes the combination. For hold actions the
  // decision falls in HotkeyCaptureKeyUp.
  if (ModifierOf(key) != 0) return true;
  if (IsHold(action)) {
    RowOf(action).SetStatus(ModifiersOnlyReason(action));
    return true;
  }
  const Hotkey pressed{modifiers, key};
  SetHotkey(action, pressed);
  // Tests validity and not SetHotkey's answer. A valid combination used by another action
  // therefore ends the capture with the conflict shown in the row, while an invalid one keeps it
  // open for another try.
  if (HotkeySettings::IsValidFor(action, pressed)) EndHotkeyCapture();
  return true;
}

bool MainViewModel::HotkeyCaptureKeyUp(std::int32_t key, std::int32_t modifiers) {
  CheckThread("HotkeyCaptureKeyUp");
  if (!capturing_ || !IsHold(*capturing_)) return false;
  const HotkeyAction action = *capturing_;
  const std::int32_t released = ModifierOf(key);
  if (released == 0) return true;
  // The modifiers passed in may no longer include the key just released, so its flag is added
  // back. With Ctrl and Shift held and Shift let go, kCtrl | kShift gives the combination
  // Ctrl+Shift with key 0.
  const Hotkey held{modifiers | released, 0};
  if (HotkeySettings::IsValidFor(action, held)) {
    SetHotkey(action, held);
    EndHotkeyCapture();
  } else {
    RowOf(action).SetStatus(ModifiersOnlyReason(action));
  }
  return true;
}

// Numbered titles are computed from the distance to the first of their range, so Text1 to Text10
// and Pet1 to Pet4 must stay contiguous in the enum. The action two after Text1 gives 2 + 1, "Text
// 3".
std::string MainViewModel::HotkeyTitle(HotkeyAction action) {
  const auto number = static_cast<std::int32_t>(action);
  if (action >= HotkeyAction::Text1 && action <= HotkeyAction::Text10) {
    return "Text " + std::to_string(number - static_cast<std::int32_t>(HotkeyAction::Text1) + 1);
  }
  if (action >= HotkeyAction::Pet1 && action <= HotkeyAction::Pet4) {
    return "Pet action " + std::to_string(number - static_cast<std::int32_t>(HotkeyAction::Pet1) + 1);
  }
  switch (action) {
    case HotkeyAction::RecordScreen: return "Record screen";
    case HotkeyAction::Draw: return "Draw";
    case HotkeyAction::FadingDraw: return "Fading draw (hold)";
    case HotkeyAction::Whiteboard: return "Whiteboard";
    case HotkeyAction::ClickWave: return "Click wave";
    case HotkeyAction::WriteText: return "Write text";
    case HotkeyAction::Fade: return "Fading on or off";
    case HotkeyAction::ColorWheel: return "Colour (with the wheel)";
    case HotkeyAction::SizeWheel: return "Size (with the wheel)";
    case HotkeyAction::CaptureText: return "Copy text from the screen";
    case HotkeyAction::Snapshot: return "Take a Snapshot";
    case HotkeyAction::StopMarkup: return "Stop sharing (Markup)";
    case HotkeyAction::NextText: return "Next text";
    case HotkeyAction::RewriteText: return "Rewrite selected text with AI";
    case HotkeyAction::Switch: return "Switch";
    default: return std::to_string(number);
  }
}

// Only the actions listed here carry a header. Since the rows follow the enum, moving one of these
// actions there moves its header too.
std::optional<std::string> MainViewModel::HotkeyHeader(HotkeyAction action) {
  switch (action) {
    case HotkeyAction::RecordScreen: return "Recording";
    case HotkeyAction::Draw: return "Presenting";
    case HotkeyAction::NextText: return "Texts";
    case HotkeyAction::Switch: return "Fixed";
    default: return std::nullopt;
  }
}

// Several key codes lead to the same flag, so 160 and 161 both count as kShift. Zero means the key
// is no modifier, which both capture handlers rely on.
std::int32_t MainViewModel::ModifierOf(std::int32_t key) {
  switch (key) {
    case 16: case 160: case 161: return Hotkey::kShift;
    case 17: case 162: case 163: return Hotkey::kCtrl;
    case 18: case 164: case 165: return Hotkey::kAlt;
    default: return 0;
  }
}

std::string MainViewModel::ModifiersOnlyReason(HotkeyAction action) {
  return IsWheel(action) ? PlatformText::WheelReason() : PlatformText::HoldReason();
}

// Expects a combination that IsValidFor has refused, and names the first cause that applies: the
// kind of action, the Windows key, too few or unsuitable modifiers, and last the key itself.
std::string MainViewModel::InvalidHotkeyReason(HotkeyAction action, Hotkey hotkey) {
  if (IsHold(action)) return ModifiersOnlyReason(action);
  if (hotkey.IsWindowsKey()) return hotkey.Describe() + PlatformText::BelongsToDesktop();
  // Whether the key would do with two modifiers; Ctrl+Shift, as Ctrl+Alt takes the F keys that
  // switch consoles.
  if (Hotkey{Hotkey::kCtrl | Hotkey::kShift, hotkey.Key}.IsValidPress()) {
    return PlatformText::PressReason(action == HotkeyAction::WriteText);
  }
  return "Use a letter, a digit or F1\u2013F24.";
}

}  // namespace pelmorant
