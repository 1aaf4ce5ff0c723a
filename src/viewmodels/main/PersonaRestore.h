#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/core/Task.h"
#include "viewmodels/main/IPersona.h"
#include "viewmodels/preferences/AppPreferences.h"

namespace pelmorant {

// The start-up decision about the Persona: the photo and portrait to bring back, or why not.
struct PersonaRestore {
  std::optional<std::string> Photo;
  std::optional<std::string> Portrait;
  std::optional<std::string> Reason;

  bool Wrapped() const { return Photo.has_value() || Reason.has_value(); }
  friend bool operator==(const PersonaRestore&, const PersonaRestore&) = default;

  // Without a service nothing is restored: every decision here is the empty one, whatever the
  // preferences say.
  static Task<PersonaRestore> DecideAsync(const std::optional<AppPreferences>& preferences,
                                          std::shared_ptr<IPersona> service);
};

}  // namespace pelmorant
