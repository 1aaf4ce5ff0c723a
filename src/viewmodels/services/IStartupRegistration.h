#pragma once

#include "model/core/Result.h"

namespace pelmorant {

// Whether Pelmorant starts at login, and switching it; on the UI thread only.
class IStartupRegistration {
 public:
  virtual ~IStartupRegistration() = default;

  virtual bool IsEnabled() const = 0;
  // A failure carries a sentence for the user.
  virtual Result<> SetEnabled(bool enabled) = 0;
};

}  // namespace pelmorant
