#pragma once

#include <functional>
#include <utility>

#include "Pelmorant.App/shell/QuitSteps.h"
#include "model/time/Ticks.h"

namespace pelmorant {

// The quit's step that stops the video editor's jobs and engine: given at most 5 s, then left
// running while the quit goes on.
inline QuitStep EditQuitStep(std::function<Task<>()> shutDown) {
  return {.Name = "stopping Edit",
          .Run = std::move(shutDown),
          .FailureText = "Quit: stopping Edit failed: ",
          .LimitTicks = 5 * kTicksPerSecond,
          .OverLimitLine = "Quit: Edit's export or preview did not stop within 5 s; exiting anyway."};
}

}  // namespace pelmorant
