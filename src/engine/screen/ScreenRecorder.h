#pragma once

#include <exception>

namespace pelmorant {

// Screen recording.
class ScreenRecorder {
 public:
  // True when `error` is a failed platform call (PlatformError or a type derived from it)
  // rather than a fault of the program.
  static bool IsInteropFailure(const std::exception& error);
};

}  // namespace pelmorant
