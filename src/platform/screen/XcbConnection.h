#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

// A reply of xcb, freed with free().
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> TakeXcbReply(T* reply) {
  return XcbReply<T>(reply, &std::free);
}

// One connection to the display server named by DISPLAY, on its default screen.
class XcbConnection {
 public:
  // Throws PlatformError when the server cannot be reached.
  XcbConnection();
  ~XcbConnection();
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;

  xcb_connection_t* Get() const { return connection_; }
  xcb_window_t Root() const { return screen_->root; }
  const xcb_screen_t& Screen() const { return *screen_; }
  // The display's name as in DISPLAY.
  const std::string& Name() const { return name_; }

  // The first event number of the extension when the server has it, else none. A request of an
  // extension the server lacks would close the connection: ask this first.
  std::optional<std::uint8_t> Extension(xcb_extension_t* id) const;

  // The atom of `name`, or XCB_ATOM_NONE when the server has none of that name.
  xcb_atom_t Atom(std::string_view name) const;
  std::string AtomName(xcb_atom_t atom) const;

  // The 32-bit items of a property (CARDINAL, ATOM, WINDOW), or none when it is not set.
  std::optional<std::vector<std::uint32_t>> Cardinals(xcb_window_t window, xcb_atom_t property) const;
  // True when the window's list property (such as _NET_WM_STATE) holds `atom`.
  bool ListHolds(xcb_window_t window, xcb_atom_t property, xcb_atom_t atom) const;
  // True when the window's WM_STATE says it is minimised.
  bool IsIconic(xcb_window_t window) const;
  // True when the window is gone, not viewable, iconic or _NET_WM_STATE_HIDDEN.
  bool IsMinimised(xcb_window_t window) const;
  // An 8-bit property as text (of any type), or none when it is not set.
  std::optional<std::string> Text(xcb_window_t window, xcb_atom_t property) const;

 private:
  // The property when it is set with items of `format` bits, else null.
  XcbReply<xcb_get_property_reply_t> Property(xcb_window_t window, xcb_atom_t property, std::uint8_t format) const;

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::string name_;
};

}  // namespace pelmorant
