/*
 * Pins the wording the program shows on Linux, including the texts that name the folder for
 * recordings. That folder's name comes from the desktop's user-dirs.dirs file, so the tests point
 * HOME and XDG_CONFIG_HOME at a temporary folder before asking for a text. One test supplies such
 * a file with a localized name, the other leaves it out and expects the default.
 */
#include "viewmodels/shell/PlatformText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

TEST(PlatformTextTest, EachTextInTheLinuxDesktopsWords) {
  const TempFolder home;
  // The name holds a non-ASCII letter, written as its two UTF-8 bytes, to show that it passes
  // through unchanged. A hex escape takes in as many hex digits as follow; the o after \xA9 is not
  // one, so the escape ends there.
  testing::WriteText(home / "config" / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Vid\xC3\xA9os\"\n");
  // Both variables are needed: XDG_CONFIG_HOME leads to the file, and HOME is what $HOME inside it
  // stands for. Declared after the folder, the environment is restored before the folder is
  // removed.
  const ScopedEnvironment environment{{"HOME", home.Path().string()}, {"XDG_CONFIG_HOME", (home / "config").string()}};
  struct Case {
    const char* Name;
    // Holds a function, not a finished string, so the text is made in the loop below. Texts that
    // take an argument are wrapped in a lambda.
    std::function<std::string()> Text;
    std::string Expected;
  };
  // Three recordings texts and nothing else here depend on the file written above: they show
  // Vidéos/Pelmorant, without the path of the home folder. Some entries are fragments to be joined
  // to other words, so the leading space of BelongsToDesktop and the lowercase start of
  // HolderUnknown count. The last two rows show that shortcut texts written with Ctrl come back
  // unchanged.
  const std::vector<Case> cases = {
      {"KeepRunning", PlatformText::KeepRunning, "Keep running in the system tray when the window is closed"},
      {"KeepRunningNote", PlatformText::KeepRunningNote,
       "Always on for now: closing the window keeps Pelmorant in the system tray, so meeting apps keep receiving the "
       "Output Feed. Quit from the system tray menu, or below, to stop it."},
      {"PointsElsewhere", PlatformText::PointsElsewhere,
       "The Start at login entry starts another copy of Pelmorant. Turn this off and on again to start this copy "
       "instead."},
      {"HoldReason", PlatformText::HoldReason, "Hold two or more of Ctrl, Alt and Shift, then let go."},
      {"WheelReason", PlatformText::WheelReason,
       "Hold one or more of Ctrl, Alt and Shift, then let go: they work with the mouse wheel."},
      {"PressReason with Alt alone", [] { return PlatformText::PressReason(true); },
       "Use Alt, or two of Ctrl, Alt and Shift (or an F key), so typing and shortcuts like Ctrl+V are never taken."},
      {"PressReason", [] { return PlatformText::PressReason(false); },
       "Use two of Ctrl, Alt and Shift (or an F key), so typing and shortcuts like Ctrl+V are never taken."},
      {"BelongsToDesktop", PlatformText::BelongsToDesktop, " belongs to the desktop: choose another combination."},
      {"HolderUnknown", PlatformText::HolderUnknown, "the desktop does not say which"},
      {"CameraHint", PlatformText::CameraHint,
       "In Teams, Zoom or your other meeting app, choose Pelmorant as the camera."},
      {"SystemSound", PlatformText::SystemSound, "System sound (what your computer plays)"},
      {"RecordingsSaved", PlatformText::RecordingsSaved,
       "Saved to Vid\xC3\xA9os/Pelmorant. To have the Bubble in it, record a screen rather than a window."},
      {"ExportTip", PlatformText::ExportTip, "Export the open Project to an MP4 in Vid\xC3\xA9os/Pelmorant"},
      {"DefaultRecordingsFolder", PlatformText::DefaultRecordingsFolder,
       "Save screen recordings to Vid\xC3\xA9os/Pelmorant"},
      {"FootageNote", PlatformText::FootageNote,
       "Or drop video and sound files on the list. They stay where they are on your computer. Double-click or Enter "
       "places one at the end of the timeline; Delete removes one from the Project; Enter locates a missing one."},
      {"PlatformShortcuts", [] { return PlatformShortcuts::Text("Ctrl+Z undoes"); }, "Ctrl+Z undoes"},
      {"CommandKey", [] { return CommandKey::Text("Ctrl+C copies"); }, "Ctrl+C copies"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Text(), c.Expected) << c.Name;
  // The modifier must agree with the wording: texts that say Ctrl+C are true only while the
  // command key is Ctrl.
  EXPECT_EQ(CommandKey::Modifier, Hotkey::kCtrl);
}

// Neither the config folder nor user-dirs.dirs is created, so the lookup finds no entry and falls
// back to the English name Videos.
TEST(PlatformTextTest, WithoutUserDirsTheRecordingsFolderIsVideos) {
  const TempFolder home;
  const ScopedEnvironment environment{{"HOME", home.Path().string()}, {"XDG_CONFIG_HOME", (home / "config").string()}};
  EXPECT_EQ(PlatformText::RecordingsFolder(), "Videos/Pelmorant");
}

}  // namespace
}  // namespace pelmorant
