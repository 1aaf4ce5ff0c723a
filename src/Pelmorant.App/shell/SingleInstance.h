#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/ExistenceMarker.h"

namespace pelmorant {

// One run of each instance name per user: the first run holds "Pelmorant.App." + the name and
// listens for show requests on "Pelmorant.App.Show." + the name; a later run only asks it to
// show its window.
class SingleInstance {
 public:
  static std::string MarkerName(const std::string& instanceName) { return "Pelmorant.App." + instanceName; }
  static std::string ShowEventName(const std::string& instanceName) { return "Pelmorant.App.Show." + instanceName; }
  // Where the tray takes commands from outside.
  static std::string TrayCommandsName(const std::string& instanceName) { return "Pelmorant.Tray." + instanceName; }

  // How long a later run keeps asking a first run that has not started listening yet.
  static constexpr std::chrono::milliseconds kShowRetryTime{2000};

  // The marker when this is the first run of `instanceName` in `runtimeFolder`. Otherwise sets
  // the first run's show event, retrying for a first run not yet listening, and gives none.
  static std::optional<ExistenceMarker> Take(const std::filesystem::path& runtimeFolder,
                                             const std::string& instanceName);
};

}  // namespace pelmorant
