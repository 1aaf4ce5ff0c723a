#pragma once

#include <optional>
#include <string>

#include "model/core/Task.h"

namespace pelmorant {

// Checking for and downloading a newer release of the program.
class IUpdater {
 public:
  virtual ~IUpdater() = default;

  // The version of the update that is ready or available ("1.2.3"), or none when this copy is
  // current. Errors of the feed propagate.
  virtual Task<std::optional<std::string>> CheckAsync() = 0;
  // Downloads the update the last check found; done at once when it found none.
  virtual Task<> DownloadAsync() = 0;
};

}  // namespace pelmorant
