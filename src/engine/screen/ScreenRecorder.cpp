#include "engine/screen/ScreenRecorder.h"

#include "platform/core/PlatformError.h"

namespace pelmorant {

bool ScreenRecorder::IsInteropFailure(const std::exception& error) {
  return dynamic_cast<const PlatformError*>(&error) != nullptr;
}

}  // namespace pelmorant
