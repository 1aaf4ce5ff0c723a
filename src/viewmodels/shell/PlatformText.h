#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/settings/Hotkey.h"

namespace pelmorant {

// User texts whose wording depends on the desktop: here the Linux desktop's words. Each text is
// built from the pieces below, which later texts take rather than spell again.
namespace PlatformText {

// The pieces.
// Where the program lives while its window is closed.
std::string Tray();
// When the program starts by itself: with the user's session.
std::string AtLogin();
// The setting that starts the program with the user's session.
std::string StartAtLogin();
// The modifier keys that hotkeys combine.
std::string ModifierKeys();
// Meeting apps named as examples.
std::string MeetingApps();
// The user's machine.
std::string Computer();
// Where screen recordings go: the Videos folder's own name + "/Pelmorant".
std::string RecordingsFolder();
// What owns the combinations no program can take.
std::string Desktop();

// The texts.
std::string KeepRunning();
std::string KeepRunningNote();
std::string PointsElsewhere();
std::string HoldReason();
std::string WheelReason();
// The advice for a pressed hotkey; `altAloneAllowed` for the one action that also takes Alt alone.
std::string PressReason(bool altAloneAllowed);
// Follows a combination the desktop keeps for itself.
std::string BelongsToDesktop();
// Stands for the name of the program that holds a combination, which X11 never tells.
std::string HolderUnknown();
std::string CameraHint();
std::string SystemSound();
std::string RecordingsSaved();
std::string ExportTip();
std::string DefaultRecordingsFolder();
std::string FootageNote();

}  // namespace PlatformText

// Shortcut wording in help and tooltip texts: this desktop writes shortcuts as the texts do.
namespace PlatformShortcuts {
std::string Text(std::string_view text);
}  // namespace PlatformShortcuts

// The desktop's command modifier: Ctrl.
namespace CommandKey {
inline constexpr std::int32_t Modifier = Hotkey::kCtrl;
inline std::string Text(std::string_view text) { return PlatformShortcuts::Text(text); }
}  // namespace CommandKey

}  // namespace pelmorant
