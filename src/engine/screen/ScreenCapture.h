#pragma once

#include <cstdint>
#include <memory>

#include "model/core/Result.h"
#include "platform/screen/CaptureItem.h"

namespace pelmorant {

// Turns a display or window handle into a capture item, on the caller's thread.
struct ScreenCapture {
  // The capture item of a top-level window, or "0x" + its id in hexadecimal + " is not a window."
  // when the server has no such window.
  static Result<std::shared_ptr<CaptureItem>> ForWindow(std::uint64_t window);

  // The capture item of a display (a RandR monitor's name atom, or the root for the whole
  // screen) or of a window; "The display server cannot capture that display: " (or "window: ")
  // + the server's error when it refuses.
  static Result<std::shared_ptr<CaptureItem>> Create(std::uint64_t handle, bool isMonitor);

  // A window that is iconic, hidden or unmapped; never a display.
  static bool IsMinimised(const CaptureItem& item);
};

}  // namespace pelmorant
