/*
 * Tests by really connecting; xcb_connect returns an object even on failure, so both outcomes
 * disconnect.
 */
#include "platform/desktop/X11Display.h"

#include <xcb/xcb.h>

namespace pelmorant {

bool CanOpenX11Display() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool open = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return open;
}

}  // namespace pelmorant
