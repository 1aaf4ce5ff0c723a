#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/screen/ScreenArea.h"

namespace pelmorant {

class XcbConnection;

// The monitors and the pointer of the display named by DISPLAY, read on a connection of its
// own. One thread at a time.
class DesktopMonitors {
 public:
  // Throws PlatformError when the server cannot be reached.
  DesktopMonitors();
  ~DesktopMonitors();
  DesktopMonitors(const DesktopMonitors&) = delete;
  DesktopMonitors& operator=(const DesktopMonitors&) = delete;

  // The RandR monitors in the server's order, else the whole root.
  std::vector<ScreenArea> Monitors() const;

  struct Point {
    std::int32_t X = 0;
    std::int32_t Y = 0;
  };
  // The pointer on the screen; none when the server no longer answers.
  std::optional<Point> Pointer() const;

 private:
  const std::unique_ptr<XcbConnection> x_;
};

}  // namespace pelmorant
