#pragma once

#include <functional>
#include <memory>

namespace pelmorant {

// How the desktop wants programs to look: dark or light, and whether high contrast is on.
struct DesktopLook {
  bool Dark = false;
  bool HighContrast = false;

  friend bool operator==(const DesktopLook&, const DesktopLook&) = default;
};

// The desktop's look and its changes. Lives on the UI thread: `Current` is read there, and the
// change handler is called there.
class DesktopAppearance {
 public:
  using ChangeHandler = std::function<void()>;

  virtual ~DesktopAppearance() = default;

  virtual DesktopLook Current() const = 0;
  // `handler` runs on the UI thread after every change of the look (replaces the previous one).
  virtual void SetChangeHandler(ChangeHandler handler) = 0;
};

// The desktop's settings portal on the session bus (color-scheme 1 is dark; high contrast where
// the desktop serves it). Without a portal: light, no high contrast, and no changes. Made on the
// UI thread, whose Qt event loop delivers the portal's change signals.
std::unique_ptr<DesktopAppearance> MakePortalAppearance();

}  // namespace pelmorant
