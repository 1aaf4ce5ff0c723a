// The present-hotkeys block of the main view model: the texts that name the Screen Ink, Snapshot
// and text-grab hotkeys, the tools' shortcut rows, and the request that starts them on the screen.
#include <algorithm>

#include "viewmodels/main/HotkeySentence.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

constexpr std::string_view kDrawWhat = "starts drawing; press it again to clear and stop.";
constexpr std::string_view kWhiteboardWhat = "opens the whiteboard; press it again to clear and close it.";
constexpr std::string_view kClickWaveWhat = "shows a wave where the pointer is.";
constexpr std::string_view kCaptureTextWhat =
    "then drag around text anywhere on the screen to copy it (Esc or a right-click cancels).";

// The text, then the action's hotkey in brackets when it has one.
std::string WithPresentHotkey(const HotkeySettings& settings, std::string text, HotkeyAction action) {
  const Hotkey hotkey = settings.Get(action);
  if (!hotkey.IsEmpty()) text += " (" + hotkey.Describe() + ")";
  return text;
}

// These two actions are held keys plus a turn of the mouse wheel, so RefreshShortcuts adds a wheel
// cap to their keys.
bool IsWheel(HotkeyAction action) { return action == HotkeyAction::ColorWheel || action == HotkeyAction::SizeWheel; }

}  // namespace

// Built anew from hotkeys_ at each call, like the other texts here. Nothing is cached, so a
// changed hotkey shows once NotifyPresentHotkeys makes the views read the text again.
std::string MainViewModel::SnapshotButtonToolTip() const {
  CheckThread("SnapshotButtonToolTip");
  return WithPresentHotkey(hotkeys_, "Take a Snapshot: drag around a part of the screen", HotkeyAction::Snapshot);
}

std::string MainViewModel::GrabTextButtonToolTip() const {
  CheckThread("GrabTextButtonToolTip");
  return WithPresentHotkey(hotkeys_, "Copy the text in a part of the screen", HotkeyAction::CaptureText);
}

std::string MainViewModel::DrawHotkeyText() const {
  CheckThread("DrawHotkeyText");
  return HotkeySentence(hotkeys_, HotkeyAction::Draw, kDrawWhat);
}

std::string MainViewModel::WhiteboardHotkeyText() const {
  CheckThread("WhiteboardHotkeyText");
  return HotkeySentence(hotkeys_, HotkeyAction::Whiteboard, kWhiteboardWhat);
}

std::string MainViewModel::ClickWaveHotkeyText() const {
  CheckThread("ClickWaveHotkeyText");
  return HotkeySentence(hotkeys_, HotkeyAction::ClickWave, kClickWaveWhat);
}

std::string MainViewModel::CaptureTextHotkeyText() const {
  CheckThread("CaptureTextHotkeyText");
  return HotkeySentence(hotkeys_, HotkeyAction::CaptureText, kCaptureTextWhat);
}

std::string MainViewModel::WriteTextHotkeyText() const {
  CheckThread("WriteTextHotkeyText");
  // The hotkey is fetched here as well because the sentence names it a second time, as the key
  // that stops typing. The empty case must return first, or that second mention would name no key.
  const Hotkey hotkey = hotkeys_.Get(HotkeyAction::WriteText);
  if (hotkey.IsEmpty()) return std::string(kNoHotkeyText);
  return HotkeySentence(hotkeys_, HotkeyAction::WriteText,
                        "writes text at the pointer (Draw starts if nothing is on); Esc or " + hotkey.Describe() +
                            " again stops typing.");
}

std::string MainViewModel::FadingDrawHotkeyText() const {
  CheckThread("FadingDrawHotkeyText");
  const Hotkey hotkey = hotkeys_.Get(HotkeyAction::FadingDraw);
  if (hotkey.IsEmpty()) return "Off: set a held combination in Settings \u203a Hotkeys.";
  // FadeSeconds is a whole number, so to_string adds no decimals: 3 gives "it fades after 3 s."
  // SetFadeSeconds announces this text again whenever the number changes.
  return "Hold " + hotkey.Describe() + " and drag to draw; it fades after " + std::to_string(screenInk_.FadeSeconds) +
         " s.";
}

std::string MainViewModel::FadeHotkeyText() const {
  CheckThread("FadeHotkeyText");
  std::string text = HotkeySentence(hotkeys_, HotkeyAction::Fade,
                                    "switches fading on and off: on, new strokes fade after " +
                                        std::to_string(screenInk_.FadeSeconds) +
                                        " s; off, they stay until right-drag erases them.");
  // The closing sentence needs both fading switched on and a hotkey set. With no hotkey the text
  // stays as HotkeySentence gives it, even while fading is on.
  if (screenInk_.Fade && !hotkeys_.Get(HotkeyAction::Fade).IsEmpty()) text += " Fading is on now.";
  return text;
}

std::string MainViewModel::FadeHotkeyCombo() const {
  CheckThread("FadeHotkeyCombo");
  const Hotkey hotkey = hotkeys_.Get(HotkeyAction::Fade);
  // Only the bare combination, for places that show it without a sentence. An unset hotkey gives
  // an empty string, not the "off" wording of the other texts.
  return hotkey.IsEmpty() ? std::string() : hotkey.Describe();
}

std::string MainViewModel::WheelHotkeyText() const {
  CheckThread("WheelHotkeyText");
  // Joins up to two clauses into one sentence. With Ctrl for colour and Alt for size, parts grows
  // to "Ctrl+wheel changes the colour and Alt+wheel the size", and the return adds the opening and
  // the full stop. When neither is set, parts stays empty and the text points to Settings.
  std::string parts;
  const Hotkey colour = hotkeys_.Get(HotkeyAction::ColorWheel);
  const Hotkey size = hotkeys_.Get(HotkeyAction::SizeWheel);
  if (!colour.IsEmpty()) parts = colour.Describe() + "+wheel changes the colour";
  if (!size.IsEmpty()) parts += (parts.empty() ? "" : " and ") + size.Describe() + "+wheel the size";
  if (parts.empty()) return "Wheel changes are off: set them in Settings \u203a Hotkeys.";
  return "While a tool is on, " + parts + ".";
}

// Call this after hotkeys_ has changed, because the listeners and both refreshes read the new
// values from it. A new property whose text names a hotkey belongs in this list, or its view would
// keep the old combination.
void MainViewModel::NotifyPresentHotkeys() {
  CheckThread("NotifyPresentHotkeys");
  Notify({"DrawHotkeyText", "FadingDrawHotkeyText", "WhiteboardHotkeyText", "ClickWaveHotkeyText",
          "WriteTextHotkeyText", "FadeHotkeyText", "FadeHotkeyCombo", "WheelHotkeyText", "CaptureTextHotkeyText",
          "SnapshotButtonToolTip", "GrabTextButtonToolTip", "RewriteHotkeyText"});
  RefreshTextHotkeys();
  RefreshShortcuts();
}

// Gives a shortcut row the same sentence as the matching property, so the two cannot differ. Both
// wheel actions share one caption. An action without a case of its own gets the next-text caption,
// so a new action with its own sentence needs a case here. The thread check is left to the methods
// it calls.
std::string MainViewModel::ShortcutCaption(HotkeyAction action) const {
  switch (action) {
    case HotkeyAction::Draw: return DrawHotkeyText();
    case HotkeyAction::Whiteboard: return WhiteboardHotkeyText();
    case HotkeyAction::ClickWave: return ClickWaveHotkeyText();
    case HotkeyAction::CaptureText: return CaptureTextHotkeyText();
    case HotkeyAction::FadingDraw: return FadingDrawHotkeyText();
    case HotkeyAction::WriteText: return WriteTextHotkeyText();
    case HotkeyAction::Fade: return FadeHotkeyText();
    case HotkeyAction::ColorWheel:
    case HotkeyAction::SizeWheel: return WheelHotkeyText();
    case HotkeyAction::RewriteText: return RewriteHotkeyText();
    default: return NextTextHotkeyText();
  }
}

void MainViewModel::RefreshShortcuts() {
  CheckThread("RefreshShortcuts");
  // The rows are updated in place and not replaced, so a row already handed out by DrawShortcut or
  // its siblings shows the new keys too.
  for (const auto* list : {&presentShortcuts_, &textShortcuts_}) {
    for (const std::shared_ptr<ShortcutRow>& row : (*list)->Items()) {
      std::vector<std::string> keys = hotkeys_.Get(row->Action()).Caps();
      // An action without keys gets no "Wheel" cap, which alone would look like a working
      // shortcut. With Ctrl set, the colour wheel's row shows "Ctrl" and "Wheel".
      if (!keys.empty() && IsWheel(row->Action())) keys.emplace_back("Wheel");
      row->SetKeys(std::move(keys));
      row->SetCaption(ShortcutCaption(row->Action()));
    }
  }
}

const std::shared_ptr<ShortcutRow>& MainViewModel::PresentShortcut(HotkeyAction action) const {
  const auto& rows = presentShortcuts_->Items();
  // The search result is dereferenced directly, so presentShortcuts_ must hold a row for the
  // action asked for. If an action's row is taken out of that list, its accessor below has to go
  // with it.
  return *std::find_if(rows.begin(), rows.end(), [action](const auto& row) { return row->Action() == action; });
}

const std::shared_ptr<ShortcutRow>& MainViewModel::DrawShortcut() const {
  CheckThread("DrawShortcut");
  return PresentShortcut(HotkeyAction::Draw);
}

const std::shared_ptr<ShortcutRow>& MainViewModel::WhiteboardShortcut() const {
  CheckThread("WhiteboardShortcut");
  return PresentShortcut(HotkeyAction::Whiteboard);
}

const std::shared_ptr<ShortcutRow>& MainViewModel::ClickWaveShortcut() const {
  CheckThread("ClickWaveShortcut");
  return PresentShortcut(HotkeyAction::ClickWave);
}

}  // namespace pelmorant
