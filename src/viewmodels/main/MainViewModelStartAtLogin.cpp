// Start at login in the main view model: switched on by itself at the first run, then the user's
// switch, which always shows the registration's real state.
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant {

// Runs before the switch is first shown, because it fills the field that StartWithWindows()
// returns. The automatic switch-on needs a startup service, loaded preferences, a
// StartupConfigured that is still false and no refusal; under a refusal the flag stays false, so a
// later run may still try.
void MainViewModel::ConfigureStartAtLogin() {
  if (startup_ && preferences_ && !preferences_->StartupConfigured && !startup_->Refusal()) {
    const Result<> enabled = startup_->SetEnabled(true);
    if (enabled.Ok()) {
      startupNotice_ = "Pelmorant now starts " + PlatformText::AtLogin() + ", in the " + PlatformText::Tray() +
                       ". Turn this off here if you prefer.";
    } else {
      SetErrorMessage("Could not set Pelmorant to start " + PlatformText::AtLogin() + ": " + *enabled.Error());
    }
    // Tried once, whether or not it worked.
    SavePreference(&AppPreferences::StartupConfigured, true);
  }
  // Read back from the service, not taken from the attempt above, so a failed attempt leaves the
  // switch off.
  startWithWindows_ = startup_ && startup_->IsEnabled();
}

bool MainViewModel::StartWithWindows() const {
  CheckThread("StartWithWindows");
  return startWithWindows_;
}

void MainViewModel::SetStartWithWindows(bool on) {
  CheckThread("StartWithWindows");
  if (on == startWithWindows_ || !startup_) return;
  const Result<> changed = startup_->SetEnabled(on);
  if (changed.Ok()) {
    startWithWindows_ = on;
    Set(startupNotice_, std::nullopt, "StartupNotice");
  } else {
    SetErrorMessage("Could not change " + PlatformText::StartAtLogin() + ": " + *changed.Error());
  }
  // Announced after a failure too: the field then still holds the old value, and a switch the user
  // has already flipped needs this to go back.
  PostToUi([](MainViewModel& self) { self.Notify({"StartWithWindows", "StartWithWindowsCaption"}); });
}

std::optional<std::string> MainViewModel::StartWithWindowsCaption() const {
  CheckThread("StartWithWindowsCaption");
  if (!startup_) return std::nullopt;
  // A refusal comes before a registration that points elsewhere, so one caption shows at a time.
  if (std::optional<std::string> refusal = startup_->Refusal()) return refusal;
  if (startup_->PointsElsewhere()) return PlatformText::PointsElsewhere();
  return std::nullopt;
}

const std::optional<std::string>& MainViewModel::StartupNotice() const {
  CheckThread("StartupNotice");
  return startupNotice_;
}

std::string MainViewModel::StartAtLoginText() const { return PlatformText::StartAtLogin(); }

std::string MainViewModel::KeepRunningNote() const { return PlatformText::KeepRunningNote(); }

}  // namespace pelmorant
