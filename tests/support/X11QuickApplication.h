#pragma once

#include <string>

#include "support/ScopedEnvironment.h"
#include "support/X11GuiApplication.h"

namespace pelmorant::testing {

// A private X server and the test program's one Qt application on it, for Qt Quick windows drawn
// by the software renderer; made in a suite's set-up and ended in its tear-down. There is no
// session bus: the platform's accessibility bridge then finds none at once, where asking the
// private display for one leaks inside libdbus.
class X11QuickApplication {
 public:
  explicit X11QuickApplication(std::string programName, int width = 1280, int height = 720)
      : application_(std::move(programName), width, height) {}

 private:
  ScopedEnvironment environment_{{"QT_QUICK_BACKEND", "software"},
                                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
  X11GuiApplication application_;
};

}  // namespace pelmorant::testing
