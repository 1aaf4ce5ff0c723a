// The present-hotkeys block of the main view model: the tool tips that name the hotkeys of the
// Snapshot and the text grab, and the request that starts them on the screen.
#include "model/settings/HotkeySettings.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The text, then the action's hotkey in brackets when it has one.
std::string WithPresentHotkey(const std::optional<AppPreferences>& preferences, std::string text, HotkeyAction action) {
  const HotkeySettings settings = preferences && preferences->Hotkeys ? *preferences->Hotkeys : HotkeySettings{};
  const Hotkey hotkey = settings.Get(action);
  if (!hotkey.IsEmpty()) text += " (" + hotkey.Describe() + ")";
  return text;
}

}  // namespace

std::string MainViewModel::SnapshotButtonToolTip() const {
  CheckThread("SnapshotButtonToolTip");
  return WithPresentHotkey(preferences_, "Take a Snapshot: drag around a part of the screen", HotkeyAction::Snapshot);
}

std::string MainViewModel::GrabTextButtonToolTip() const {
  CheckThread("GrabTextButtonToolTip");
  return WithPresentHotkey(preferences_, "Copy the text in a part of the screen", HotkeyAction::CaptureText);
}

void MainViewModel::NotifyPresentHotkeys() {
  CheckThread("NotifyPresentHotkeys");
  Notify({"SnapshotButtonToolTip", "GrabTextButtonToolTip"});
}

}  // namespace pelmorant
