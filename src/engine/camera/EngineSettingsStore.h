#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Mutex.h"
#include "model/core/Result.h"
#include "model/overlays/Overlay.h"

namespace pelmorant {

// The engine's "settings.json" and the overlays it holds, under the overlay lock that this
// component alone holds: loaded once at the start, saved after every change of the overlays or
// of the selected Clip, never while it could not be read, nor while the stored Clip is selected again.
class EngineSettingsStore {
 public:
  explicit EngineSettingsStore(std::filesystem::path dataFolder) : dataFolder_(std::move(dataFolder)) {}

  // The overlay lock.
  Mutex lock;

  // Loads the file: its overlays are kept; the selected Clip's id comes back to be selected
  // again, or why the file could not be read (and will not be saved this run).
  Result<std::optional<std::string>> Load() EXCLUDES(lock);

  // While the stored Clip is selected again, selecting it saves nothing.
  void SetRestoring(bool restoring) EXCLUDES(lock);

  // Writes the overlays and `selectedClipId`; success without writing when nothing may be saved.
  Result<> Save(const std::optional<std::string>& selectedClipId) EXCLUDES(lock);

 private:
  const std::filesystem::path dataFolder_;
  std::shared_ptr<const std::vector<Overlay>> overlays_ GUARDED_BY(lock) =
      std::make_shared<const std::vector<Overlay>>();
  std::optional<std::string> loadFailure_ GUARDED_BY(lock);
  bool restoring_ GUARDED_BY(lock) = false;
};

}  // namespace pelmorant
