#pragma once

#include <functional>
#include <string>

#include "viewmodels/services/IStartupRegistration.h"

namespace pelmorant {

// Start at login in test runs: remembers the choice and logs it, touching no file.
class InMemoryStartup final : public IStartupRegistration {
 public:
  using Log = std::function<void(const std::string&)>;

  explicit InMemoryStartup(Log log) : log_(std::move(log)) {}

  bool IsEnabled() const override { return enabled_; }
  // Stores the choice and logs one line; always succeeds.
  Result<> SetEnabled(bool enabled) override;

 private:
  Log log_;
  bool enabled_ = false;
};

}  // namespace pelmorant
