#pragma once

#include <xcb/xcb.h>

#include <string>
#include <string_view>

namespace pelmorant {

// The atom of `name`, made when the server does not know it yet (XCB_ATOM_NONE on failure).
xcb_atom_t InternAtom(xcb_connection_t* connection, std::string_view name);
// The name of `atom` (empty when the server knows none).
std::string AtomName(xcb_connection_t* connection, xcb_atom_t atom);
// The screen's root window.
xcb_window_t RootOf(xcb_connection_t* connection);

}  // namespace pelmorant
