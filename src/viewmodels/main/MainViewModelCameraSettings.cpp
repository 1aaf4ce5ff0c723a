// The camera settings block of the main view model: the current camera's own controls as rows,
// every change remembered per camera, put back whenever that camera delivers again, and reset
// to the camera's values from before the user's first change.
#include <algorithm>

#include "engine/camera/PelmorantEngine.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The engine's Live Source, which must not be held past the call (the engine may swap it).
std::shared_ptr<ILiveSource> CameraSettingsSource(PelmorantEngine& engine) { return engine.LiveSource(); }

// Sets one control, or returns the error bar's text for a saved value it would not take back.
std::optional<std::string> PutBack(ILiveSource& source, const std::string& name, double value, bool automatic) {
  const Result<> result = source.SetSetting(name, value, automatic);
  if (result.Ok()) return std::nullopt;
  return "Could not put back the camera's " + name + ". " + *result.Error();
}

bool HasSetting(const std::vector<CameraSetting>& settings, const std::string& name) {
  return std::any_of(settings.begin(), settings.end(), [&](const CameraSetting& s) { return s.Name == name; });
}

}  // namespace

const std::shared_ptr<MainViewModel::CameraSettingList>& MainViewModel::CameraSettings() const {
  CheckThread("CameraSettings");
  return cameraSettings_;
}

bool MainViewModel::HasCameraSettings() const { return CameraSettings()->Count() > 0; }

// Looks the choices up by the live source's name. Null means no preferences, no source or nothing
// saved for this camera; callers treat that like an empty set.
std::shared_ptr<const MainViewModel::CameraChoices> MainViewModel::SavedCameraChoices() const {
  const std::shared_ptr<ILiveSource> source = CameraSettingsSource(Engine());
  if (!preferences_ || !preferences_->CameraSettings || !source) return nullptr;
  const auto found = preferences_->CameraSettings->find(source->Name());
  return found == preferences_->CameraSettings->end() ? nullptr : found->second;
}

bool MainViewModel::CanResetCameraSettings() const {
  CheckThread("CanResetCameraSettings");
  const std::shared_ptr<const CameraChoices> saved = SavedCameraChoices();
  // A reset that put everything back saves an empty set, so a set that exists is not enough.
  return saved && !saved->empty();
}

// Both engine event handlers call this after reading the new status. Comparing with the status
// last handled keeps other events from writing the saved values to the camera again.
void MainViewModel::RefreshCameraSettingsIfStatusChanged() {
  CheckThread("RefreshCameraSettingsIfStatusChanged");
  if (cameraSettingsStatus_ != liveStatus_) RefreshCameraSettings();
}

void MainViewModel::RefreshCameraSettings() {
  CheckThread("RefreshCameraSettings");
  // Noted before the early return, so that a lost camera counts as handled too. When the status
  // goes from Ok to another and back to Ok, each step differs from the noted one, and the last
  // puts the saved values back.
  cameraSettingsStatus_ = liveStatus_;
  const std::shared_ptr<ILiveSource> source = CameraSettingsSource(Engine());
  if (liveStatus_ != LiveSourceStatus::Ok || !source) {
    ShowCameraSettings({});
    return;
  }
  std::vector<CameraSetting> settings = source->Settings();
  bool putBack = false;
  if (const std::shared_ptr<const CameraChoices> saved = SavedCameraChoices()) {
    for (const auto& [name, choice] : *saved) {
      // A saved control the camera does not offer now is skipped, but its entry stays saved.
      if (!HasSetting(settings, name)) continue;
      putBack = true;
      // One refused value does not stop the others; the error bar ends up with the last failure.
      if (auto error = PutBack(*source, name, choice.Value, choice.Auto)) SetErrorMessage(std::move(error));
    }
  }
  // The first reading is out of date once values were written, and the rows have to show what the
  // camera holds now.
  if (putBack) settings = source->Settings();
  ShowCameraSettings(std::move(settings));
}

void MainViewModel::ShowCameraSettings(std::vector<CameraSetting> settings) {
  CheckThread("ShowCameraSettings");
  std::vector<std::shared_ptr<CameraSettingItem>> rows;
  // The view model owns the rows and each row owns its callback, so a strong reference here would
  // keep them all alive in a circle. A row that outlives the view model gets its own setting back
  // unchanged.
  const std::weak_ptr<MainViewModel> weak = weak_from_this();
  for (CameraSetting& setting : settings) {
    rows.push_back(std::make_shared<CameraSettingItem>(
        std::move(setting), [weak](const CameraSetting& current, double value, bool automatic) {
          const auto self = weak.lock();
          return self ? self->ChangeCameraSetting(current, value, automatic) : current;
        }));
  }
  cameraSettings_->Reset(std::move(rows));
  Notify({"CameraSettings", "HasCameraSettings", "CanResetCameraSettings"});
}

std::optional<CameraSetting> MainViewModel::CurrentCameraSetting(const std::string& name) {
  CheckThread("CurrentCameraSetting");
  const std::shared_ptr<ILiveSource> source = CameraSettingsSource(Engine());
  if (!source) return std::nullopt;
  for (CameraSetting& setting : source->Settings()) {
    if (setting.Name == name) return std::move(setting);
  }
  return std::nullopt;
}

// Applies a row's change and returns the setting the row should then show: the requested values on
// success, otherwise what the camera reports, or the row's old setting if it reports none.
CameraSetting MainViewModel::ChangeCameraSetting(const CameraSetting& setting, double value, bool automatic) {
  CheckThread("ChangeCameraSetting");
  CameraSetting before = setting;
  if (setting.Auto && !automatic) {
    // Manual control starts where the camera's automatic left the value.
    if (std::optional<CameraSetting> now = CurrentCameraSetting(setting.Name)) {
      // For example, the row still says 50 while the camera's automatic has moved to 80: value
      // becomes 80 whatever the row asked for, and 80 is also kept as the original if this is the
      // first change.
      before = std::move(*now);
      value = before.Value;
    }
  }
  const std::shared_ptr<ILiveSource> source = CameraSettingsSource(Engine());
  const Result<> result =
      source ? source->SetSetting(before.Name, value, automatic) : Result<>::Fail("There is no camera to change.");
  if (!result.Ok()) {
    SetErrorMessage(result.Error());
    return CurrentCameraSetting(before.Name).value_or(setting);
  }
  const std::shared_ptr<const CameraChoices> saved = SavedCameraChoices();
  CameraChoices choices = saved ? *saved : CameraChoices();
  // Adds an entry only on the control's first change, with the values from before it as the
  // original. Later changes touch Value and Auto alone: going from 50 to 60 and then 70 leaves
  // Value 70 and the original 50, which is what a reset needs.
  const auto [entry, added] =
      choices.try_emplace(before.Name, CameraSettingChoice{value, automatic, before.Value, before.Auto});
  if (!added) {
    entry->second.Value = value;
    entry->second.Auto = automatic;
  }
  SaveCameraChoices(std::move(choices));
  CameraSetting now = before;
  now.Value = value;
  now.Auto = automatic;
  return now;
}

void MainViewModel::SaveCameraChoices(CameraChoices choices) {
  CheckThread("SaveCameraChoices");
  const std::shared_ptr<ILiveSource> source = CameraSettingsSource(Engine());
  if (preferences_ && source) {
    // The map is held by pointer, so it is copied before the edit; writing into it would change
    // the current preferences ahead of SavePreferences. The entries of other cameras are carried
    // over as shared pointers.
    auto cameras = preferences_->CameraSettings ? std::make_shared<CameraSettingChoices>(*preferences_->CameraSettings)
                                                : std::make_shared<CameraSettingChoices>();
    (*cameras)[source->Name()] = std::make_shared<const CameraChoices>(std::move(choices));
    AppPreferences next = *preferences_;
    next.CameraSettings = std::move(cameras);
    SavePreferences(std::move(next));
  }
  Notify("CanResetCameraSettings");
}

// Writes the originals back to the camera and drops each entry that was accepted, then saves what
// remains and rebuilds the rows.
void MainViewModel::ResetCameraSettings() {
  CheckThread("ResetCameraSettings");
  const std::shared_ptr<ILiveSource> source = CameraSettingsSource(Engine());
  if (!source) return;
  const std::vector<CameraSetting> settings = source->Settings();
  const std::shared_ptr<const CameraChoices> saved = SavedCameraChoices();
  CameraChoices choices = saved ? *saved : CameraChoices();
  // An entry stays when its control is gone or would not take the original back, so that a
  // later reset can try again.
  for (auto entry = choices.begin(); entry != choices.end();) {
    if (HasSetting(settings, entry->first)) {
      auto error = PutBack(*source, entry->first, entry->second.OriginalValue, entry->second.OriginalAuto);
      if (!error) {
        // Erasing already yields the next entry, so the increment at the end is for kept entries
        // only.
        entry = choices.erase(entry);
        continue;
      }
      SetErrorMessage(std::move(error));
    }
    ++entry;
  }
  SaveCameraChoices(std::move(choices));
  // The rows need the values just put back. As in RefreshCameraSettings, they are shown only while
  // the status is Ok.
  ShowCameraSettings(liveStatus_ == LiveSourceStatus::Ok ? source->Settings() : std::vector<CameraSetting>());
}

}  // namespace pelmorant
