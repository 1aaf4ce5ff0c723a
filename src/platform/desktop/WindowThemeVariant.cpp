/*
 * Sets one text property on a window over a short-lived XCB connection and waits for the server's
 * verdict. InternThemeAtom first turns the property and type names into atoms; smart pointers
 * close the connection and free the replies on each way out.
 */
#include "platform/desktop/WindowThemeVariant.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace pelmorant {
namespace {

struct XcbConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

xcb_atom_t InternThemeAtom(xcb_connection_t* connection, std::string_view name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

bool SetWindowThemeVariant(std::uint32_t window, bool dark) {
  std::unique_ptr<xcb_connection_t, XcbConnectionCloser> connection(xcb_connect(nullptr, nullptr));
  // xcb_connect returns an object even when it fails, so the error state is tested, not the
  // pointer.
  if (xcb_connection_has_error(connection.get()) != 0 || window == 0) return false;
  const xcb_atom_t property = InternThemeAtom(connection.get(), "_GTK_THEME_VARIANT");
  const xcb_atom_t utf8 = InternThemeAtom(connection.get(), "UTF8_STRING");
  if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return false;
  const std::string_view variant = dark ? "dark" : "light";
  // Format 8 makes the length a count of bytes: 4 for "dark", 5 for "light".
  const xcb_void_cookie_t cookie =
      xcb_change_property_checked(connection.get(), XCB_PROP_MODE_REPLACE, window, property, utf8, 8,
                                  static_cast<std::uint32_t>(variant.size()), variant.data());
  std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection.get(), cookie),
                                                                   &std::free);
  return !error;
}

}  // namespace pelmorant
