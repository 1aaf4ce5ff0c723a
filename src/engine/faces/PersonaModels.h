#pragma once

#include <filesystem>
#include <optional>

#include "model/core/Result.h"

namespace pelmorant {

// The folder of the native runtime libraries that an inference session on the graphics card
// needs. A running Linux process cannot change where its loader searches, so the folder is only
// recorded, once per process, and the runtime's provider libraries are loaded from it by full path.
class PersonaModels {
 public:
  // Records `folder` the first time; the same folder again is accepted; another one fails with
  // "Persona's runtime is already loaded from " + the first + "; restart to use " + folder + ".".
  static Result<> UseRuntime(const std::filesystem::path& folder);

  // The recorded folder; none before the first UseRuntime.
  static std::optional<std::filesystem::path> RuntimeFolder();
};

}  // namespace pelmorant
