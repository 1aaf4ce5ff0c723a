#include "engine/camera/EngineSettingsStore.h"

#include "model/settings/PelmorantSettings.h"

namespace pelmorant {

Result<std::optional<std::string>> EngineSettingsStore::Load() {
  Result<PelmorantSettings> loaded = PelmorantSettings::Load(dataFolder_);
  MutexLock hold(lock);
  if (!loaded.Ok()) {
    // Nothing is saved during this run, so the unreadable file stays as it is.
    loadFailure_ = *loaded.Error();
    return Result<std::optional<std::string>>::Fail(*loadFailure_);
  }
  PelmorantSettings settings = std::move(loaded).Value();
  overlays_ = settings.Overlays;
  return Result<std::optional<std::string>>::Success(settings.SelectedClipId);
}

void EngineSettingsStore::SetRestoring(bool restoring) {
  MutexLock hold(lock);
  restoring_ = restoring;
}

Result<> EngineSettingsStore::Save(const std::optional<std::string>& selectedClipId) {
  PelmorantSettings settings;
  {
    MutexLock hold(lock);
    if (loadFailure_ || restoring_) return Result<>::Success();
    settings.Overlays = overlays_;
  }
  settings.SelectedClipId = selectedClipId;
  return settings.Save(dataFolder_);
}

}  // namespace pelmorant
