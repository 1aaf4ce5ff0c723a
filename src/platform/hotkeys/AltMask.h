#pragma once

#include <xcb/xcb.h>

#include <memory>

namespace pelmorant {

class X11Keyboard;

// While Alt is down, presses and releases (through XTest) a key that types nothing, so that the
// focused application does not take the coming Alt release for a lone Alt press (which opens
// menus); returns once the server handled the keys.
void MaskAltRelease(xcb_connection_t* connection, xcb_window_t root, const X11Keyboard& keyboard);

// The same on one connection, its keyboard read at the first use.
class AltMask {
 public:
  explicit AltMask(xcb_connection_t* connection);
  ~AltMask();
  AltMask(const AltMask&) = delete;
  AltMask& operator=(const AltMask&) = delete;

  void Apply(xcb_window_t root);

 private:
  xcb_connection_t* connection_;
  std::unique_ptr<X11Keyboard> keyboard_;
};

}  // namespace pelmorant
