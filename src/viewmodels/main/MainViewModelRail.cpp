// The navigation rail's choices of the main view model: the open tab, labels or icons only, and
// the hidden side panel, each saved at once.
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/main/RailTabs.h"

namespace pelmorant {

std::string MainViewModel::SelectedRailTab() const {
  CheckThread("SelectedRailTab");
  // Without preferences, Restore gets no stored tab and chooses what to open.
  return RailTabs::Restore(preferences_ ? preferences_->RailTab : std::nullopt);
}

void MainViewModel::SetSelectedRailTab(std::string tab) {
  CheckThread("SelectedRailTab");
  const std::vector<std::string>& all = RailTabs::All();
  // An unknown name, the tab already open, or missing preferences leave everything as it was. The
  // comparison uses the restored tab, not the raw stored value.
  if (std::find(all.begin(), all.end(), tab) == all.end() || tab == SelectedRailTab() || !preferences_) return;
  SavePreference(&AppPreferences::RailTab, std::optional<std::string>(std::move(tab)));
  Notify({"SelectedRailTab", "ShowsCameraHint"});
}

bool MainViewModel::RailCompact() const {
  CheckThread("RailCompact");
  return preferences_ && preferences_->RailCompact;
}

// Shared by both rail switches. The member pointer picks the flag to save, and name serves both
// the thread check and the notification, so it must be the property name that the views listen
// for.
void MainViewModel::SetRailFlag(bool AppPreferences::*member, bool on, std::string_view name) {
  CheckThread(name);
  if (!preferences_ || on == (*preferences_).*member) return;
  SavePreference(member, on);
  Notify(name);
}

void MainViewModel::SetRailCompact(bool on) { SetRailFlag(&AppPreferences::RailCompact, on, "RailCompact"); }

bool MainViewModel::SidePanelHidden() const {
  CheckThread("SidePanelHidden");
  return preferences_ && preferences_->SidePanelHidden;
}

void MainViewModel::SetSidePanelHidden(bool hidden) {
  SetRailFlag(&AppPreferences::SidePanelHidden, hidden, "SidePanelHidden");
}

}  // namespace pelmorant
