#pragma once

#include <cstdint>
#include <memory>

namespace pelmorant {

// Keeps a window of ours out of screen captures and screen shares of other programs.
class CaptureExclusion {
 public:
  virtual ~CaptureExclusion() = default;
  // Excludes the native window `windowId`; false when this desktop cannot.
  virtual bool Exclude(std::uintptr_t windowId) = 0;
};

// The desktop's exclusion. X11 has no way to keep a window out of another program's capture,
// so on X11 every window is refused.
std::shared_ptr<CaptureExclusion> CreateCaptureExclusion();

}  // namespace pelmorant
