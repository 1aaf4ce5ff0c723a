#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "model/core/Task.h"
#include "model/models/ModelDownloader.h"
#include "viewmodels/system/SystemFacts.h"

namespace pelmorant {

// What a system-check row can do with its model.
struct ModelControl {
  std::function<bool()> IsInstalled;
  // Downloads the model, reporting fractions 0 to 1; completes with an error text or none. A
  // stop through the token ends it with OperationCanceled.
  std::function<Task<std::optional<std::string>>(DownloadProgress, std::stop_token)> Download;
  // Removes the model: an error text or none.
  std::function<std::optional<std::string>()> Remove;
  // The row as a fresh check would make it now, or none.
  std::function<std::optional<SystemVerdict>()> Verdict;
};

}  // namespace pelmorant
