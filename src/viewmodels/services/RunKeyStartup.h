#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/autostart/AutostartEntry.h"
#include "viewmodels/services/IStartupRegistration.h"

namespace pelmorant {

// Start at login through the desktop's autostart entry "pelmorant.desktop"; the file is its
// only state.
class RunKeyStartup final : public IStartupRegistration {
 public:
  // `entry` is the autostart file; `program` the running program's path.
  RunKeyStartup(AutostartEntry entry, std::filesystem::path program);
  // The user's own entry for the running program.
  static RunKeyStartup ForThisUser();

  // The entry's command, or none when the file, its Exec value or a readable file is missing, or
  // the entry is hidden.
  std::optional<std::string> Value() const;

  // Whether an entry exists, whichever program it starts.
  bool IsEnabled() const override;
  // Writes or deletes the entry; deleting a missing one succeeds. A failure carries the
  // system's message and leaves the previous entry.
  Result<> SetEnabled(bool enabled) override;
  std::optional<std::string> Refusal() const override;
  // An entry exists and its command is not exactly this program's (paths are case-sensitive).
  bool PointsElsewhere() const override;

 private:
  AutostartEntry entry_;
  std::filesystem::path program_;
};

}  // namespace pelmorant
