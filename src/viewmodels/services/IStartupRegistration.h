#pragma once

#include <optional>
#include <string>

#include "model/core/Result.h"

namespace pelmorant {

// Whether Pelmorant starts at login, and switching it; on the UI thread only.
class IStartupRegistration {
 public:
  virtual ~IStartupRegistration() = default;

  virtual bool IsEnabled() const = 0;
  // A failure carries a sentence for the user.
  virtual Result<> SetEnabled(bool enabled) = 0;
  // Why the registration cannot work for the running program (it is then never switched on by
  // itself), or none.
  virtual std::optional<std::string> Refusal() const { return std::nullopt; }
  // The registered entry starts another program than the running one.
  virtual bool PointsElsewhere() const { return false; }
};

}  // namespace pelmorant
