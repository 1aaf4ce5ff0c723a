/*
 * Keeps the start-at-login choice in a member for the object's lifetime and reports each call
 * through the log callback, even when the value is unchanged.
 */
#include "viewmodels/services/InMemoryStartup.h"

#include "viewmodels/shell/PlatformText.h"

namespace pelmorant {

Result<> InMemoryStartup::SetEnabled(bool enabled) {
  enabled_ = enabled;
  log_("Test mode: " + PlatformText::StartAtLogin() + " set to " + (enabled ? "True" : "False") +
       " (autostart entry untouched).");
  return Result<>::Success();
}

}  // namespace pelmorant
