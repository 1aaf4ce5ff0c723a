#pragma once

#include <memory>
#include <optional>

#include "model/core/Result.h"
#include "model/screen/ScreenTarget.h"
#include "viewmodels/screen/IScreenCapture.h"

namespace pelmorant {

// What a pick-and-start gives back: the started recording or the start's error, and the target
// to remember (none when it could not be found again).
struct ScreenCaptureStart {
  Result<std::shared_ptr<IScreenRecording>> Started;
  std::optional<ScreenTarget> Target;
};

}  // namespace pelmorant
