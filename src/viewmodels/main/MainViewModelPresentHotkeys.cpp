// The present-hotkeys block of the main view model: the tool tips that name the hotkeys of the
// Snapshot and the text grab, the tools' shortcut rows, and the request that starts them on the
// screen.
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The text, then the action's hotkey in brackets when it has one.
std::string WithPresentHotkey(const HotkeySettings& settings, std::string text, HotkeyAction action) {
  const Hotkey hotkey = settings.Get(action);
  if (!hotkey.IsEmpty()) text += " (" + hotkey.Describe() + ")";
  return text;
}

}  // namespace

std::string MainViewModel::SnapshotButtonToolTip() const {
  CheckThread("SnapshotButtonToolTip");
  return WithPresentHotkey(hotkeys_, "Take a Snapshot: drag around a part of the screen", HotkeyAction::Snapshot);
}

std::string MainViewModel::GrabTextButtonToolTip() const {
  CheckThread("GrabTextButtonToolTip");
  return WithPresentHotkey(hotkeys_, "Copy the text in a part of the screen", HotkeyAction::CaptureText);
}

void MainViewModel::NotifyPresentHotkeys() {
  CheckThread("NotifyPresentHotkeys");
  Notify({"SnapshotButtonToolTip", "GrabTextButtonToolTip", "RewriteHotkeyText"});
  RefreshTextHotkeys();
  for (const auto* list : {&screenToolShortcuts_, &textShortcuts_}) {
    for (const std::shared_ptr<ShortcutRow>& row : (*list)->Items()) row->SetKeys(hotkeys_.Get(row->Action()).Caps());
  }
  for (const std::shared_ptr<ShortcutRow>& row : textShortcuts_->Items()) row->SetCaption(TextShortcutCaption(row->Action()));
}

}  // namespace pelmorant
