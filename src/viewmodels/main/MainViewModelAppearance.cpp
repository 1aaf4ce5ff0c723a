// The appearance of the main view model: the style and the light or dark mode, as two pickers.
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

const AppearanceSettings& MainViewModel::Appearance() const {
  CheckThread("Appearance");
  return appearance_;
}

std::int32_t MainViewModel::AppearanceStyleIndex() const { return static_cast<std::int32_t>(Appearance().Style); }

std::int32_t MainViewModel::AppearanceModeIndex() const { return static_cast<std::int32_t>(Appearance().Mode); }

void MainViewModel::SetAppearanceStyleIndex(std::int32_t index) {
  AppearanceSettings next = Appearance();
  next.Style = static_cast<AppearanceStyle>(index);
  ChangeAppearance(next, "AppearanceStyleIndex");
}

void MainViewModel::SetAppearanceModeIndex(std::int32_t index) {
  AppearanceSettings next = Appearance();
  next.Mode = static_cast<AppearanceMode>(index);
  ChangeAppearance(next, "AppearanceModeIndex");
}

void MainViewModel::InitializeAppearance() {
  appearance_ = preferences_ ? preferences_->Appearance.value_or(AppearanceSettings{}).Valid() : AppearanceSettings{};
  Notify({"Appearance", "AppearanceStyleIndex", "AppearanceModeIndex"});
}

void MainViewModel::ChangeAppearance(const AppearanceSettings& next, std::string_view propertyName) {
  CheckThread("ChangeAppearance");
  // An index out of range is not taken.
  if (next == appearance_ || !(next.Valid() == next)) return;
  appearance_ = next;
  SavePreference(&AppPreferences::Appearance, std::optional<AppearanceSettings>(next));
  Notify({propertyName, "Appearance"});
}

}  // namespace pelmorant
