/*
 * Composes the interface's wording for this platform. Short terms such as the tray's name, the
 * modifier keys and the recordings folder are functions of their own, and the longer sentences are
 * built from them, so changing one term changes the sentences that call it. Texts are built anew
 * on each call and nothing is stored.
 */
#include "viewmodels/shell/PlatformText.h"

#include "platform/core/KnownFolders.h"

namespace pelmorant {

namespace PlatformText {

std::string Tray() { return "system tray"; }
std::string AtLogin() { return "at login"; }
// Gives "Start at login", which the PointsElsewhere sentence and InMemoryStartup's log line also
// use.
std::string StartAtLogin() { return "Start " + AtLogin(); }
std::string ModifierKeys() { return "Ctrl, Alt and Shift"; }
std::string MeetingApps() { return "Teams, Zoom"; }
std::string Computer() { return "computer"; }
// Only the last part of the videos folder is kept, for display: /home/user/Videos gives
// "Videos/Pelmorant", which is not a path to open.
std::string RecordingsFolder() { return KnownFolders::Videos().filename().string() + "/Pelmorant"; }

std::string KeepRunning() { return "Keep running in the " + Tray() + " when the window is closed"; }

std::string KeepRunningNote() {
  return "Always on for now: closing the window keeps Pelmorant in the " + Tray() +
         ", so meeting apps keep receiving the Output Feed. Quit from the " + Tray() + " menu, or below, to stop it.";
}

std::string PointsElsewhere() {
  return "The " + StartAtLogin() +
         " entry starts another copy of Pelmorant. Turn this off and on again to start this copy instead.";
}

std::string HoldReason() { return "Hold two or more of " + ModifierKeys() + ", then let go."; }

std::string WheelReason() {
  return "Hold one or more of " + ModifierKeys() + ", then let go: they work with the mouse wheel.";
}

std::string PressReason(bool altAloneAllowed) {
  // The explicit std::string is needed because two character pointers cannot be added. With true
  // the text begins "Use Alt, or two of Ctrl, Alt and Shift", with false "Use two of".
  return std::string(altAloneAllowed ? "Use Alt, or " : "Use ") +
         "two of Ctrl, Alt and Shift (or an F key), so typing and shortcuts like Ctrl+V are never taken.";
}

std::string Desktop() { return "the desktop"; }

// Starts with a space because it is the tail of a sentence: the caller puts the subject in front.
std::string BelongsToDesktop() { return " belongs to " + Desktop() + ": choose another combination."; }

// A fragment too, with a lower-case start and no full stop, so it has to be placed inside a longer
// text.
std::string HolderUnknown() { return Desktop() + " does not say which"; }

std::string CameraHint() {
  return "In " + MeetingApps() + " or your other meeting app, choose " + "Pelmorant" + " as the camera.";
}

std::string SystemSound() { return "System sound (what your " + Computer() + " plays)"; }

std::string RecordingsSaved() {
  return "Saved to " + RecordingsFolder() + ". To have the Bubble in it, record a screen rather than a window.";
}

std::string ExportTip() { return "Export the open Project to an MP4 in " + RecordingsFolder(); }

std::string DefaultRecordingsFolder() { return "Save screen recordings to " + RecordingsFolder(); }

std::string FootageNote() {
  return "Or drop video and sound files on the list. They stay where they are on your " + Computer() +
         ". Double-click or Enter places one at the end of the timeline; Delete removes one from the Project; Enter "
         "locates a missing one.";
}

}  // namespace PlatformText

namespace PlatformShortcuts {
// Returns the text unchanged, as an owned copy that does not depend on the view's buffer.
std::string Text(std::string_view text) { return std::string(text); }
}  // namespace PlatformShortcuts

}  // namespace pelmorant
