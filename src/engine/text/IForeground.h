#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop/front/ActiveWindow.h"

namespace pelmorant {

// The window in front of the desktop: which one it is, whether it still is, and bringing one
// back. Callable from any thread.
class IForeground {
 public:
  virtual ~IForeground() = default;
  // None when no X window is in front (an app outside the X display has the focus).
  virtual std::optional<FrontWindow> Front() = 0;
  virtual bool HoldsFocus(std::uint32_t window) = 0;
  virtual bool Activate(std::uint32_t window) = 0;
};

// Activates `window`, then checks every 20 ms for half a second whether it is in front, asking
// again each time it is not; true once it is. Blocks the calling thread.
bool BringBack(IForeground& foreground, std::uint32_t window);

}  // namespace pelmorant
