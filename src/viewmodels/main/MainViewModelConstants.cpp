// Class-wide constants of the main view model.
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/main/Version.h"

namespace pelmorant {

// Supplies the settings page names, built once on the first call and then shared by reference, and
// the version text, which becomes "unknown" when kVersion is empty.
const std::vector<std::string>& MainViewModel::SettingsPages() {
  static const std::vector<std::string> pages = {"Appearance", "Hotkeys", "Folders", "Startup",
                                                 "Add-ons",    "System",  "About"};
  return pages;
}

std::string MainViewModel::Version() {
  const std::string version = kVersion;
  return version.empty() ? "unknown" : version;
}

}  // namespace pelmorant
