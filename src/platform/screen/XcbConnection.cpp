/*
 * Wraps one xcb connection and turns its request and reply pairs into blocking calls that return
 * plain values. Cardinals and Text both read through Property, which filters out unset properties
 * and those of another item size; ListHolds and IsIconic build on Cardinals, and IsMinimised on
 * both of these. A failed request gives an empty value rather than an exception; only the
 * constructor throws.
 */
#include "platform/screen/XcbConnection.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/PlatformError.h"

namespace pelmorant {

namespace {

// Long enough for every list and name this layer reads (in 32-bit units).
constexpr std::uint32_t kXcbPropertyLength = 1 << 20;
// ICCCM's WM_STATE value of a minimised window.
constexpr std::uint32_t kXcbIconicState = 3;

}  // namespace

XcbConnection::XcbConnection() {
  const char* display = std::getenv("DISPLAY");
  name_ = display != nullptr ? display : "";
  int screenNumber = 0;
  // With a null name xcb reads DISPLAY itself; name_ is kept for the message and for Name().
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (int error = xcb_connection_has_error(connection_); error != 0) {
    // xcb_connect returns an object even on failure, and it has to be released here because the
    // destructor does not run when the constructor throws.
    xcb_disconnect(connection_);
    throw PlatformError("xcb_connect", error, "cannot reach the display server \"" + name_ + "\"");
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Steps to the default screen: for a display such as ":0.1" screenNumber is 1, so one step is
  // taken.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  // Points into the setup data owned by the connection, so it is valid only until the disconnect.
  screen_ = screens.data;
}

XcbConnection::~XcbConnection() { xcb_disconnect(connection_); }

std::optional<std::uint8_t> XcbConnection::Extension(xcb_extension_t* id) const {
  // xcb caches this data and owns it, so it must not be freed.
  const auto* extension = xcb_get_extension_data(connection_, id);
  if (extension == nullptr || !extension->present) return std::nullopt;
  return extension->first_event;
}

xcb_atom_t XcbConnection::Atom(std::string_view name) const {
  auto reply = TakeXcbReply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  // XCB_ATOM_NONE can be passed on as it is: Property then returns null and ListHolds false.
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string XcbConnection::AtomName(xcb_atom_t atom) const {
  auto reply = TakeXcbReply(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
  if (!reply) return {};
  // The name in the reply has no terminating zero, so its length must be given.
  return std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

XcbReply<xcb_get_property_reply_t> XcbConnection::Property(xcb_window_t window, xcb_atom_t property,
                                                         std::uint8_t format) const {
  auto none = TakeXcbReply<xcb_get_property_reply_t>(nullptr);
  if (property == XCB_ATOM_NONE) return none;
  auto reply = TakeXcbReply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kXcbPropertyLength),
      nullptr));
  // An unset property still gets a reply, with type None. The format test keeps callers from
  // reading 8-bit data as 32-bit items or the reverse.
  if (!reply || reply->type == XCB_ATOM_NONE || reply->format != format) return none;
  return reply;
}

std::optional<std::vector<std::uint32_t>> XcbConnection::Cardinals(xcb_window_t window, xcb_atom_t property) const {
  auto reply = Property(window, property, 32);
  if (!reply) return std::nullopt;
  auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes, so 12 bytes give 3 items. A property that is set but empty gives an
  // empty vector, not none, so check for empty before taking front().
  return std::vector<std::uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
}

bool XcbConnection::ListHolds(xcb_window_t window, xcb_atom_t property, xcb_atom_t atom) const {
  auto list = Cardinals(window, property);
  return list && atom != XCB_ATOM_NONE && std::find(list->begin(), list->end(), atom) != list->end();
}

bool XcbConnection::IsIconic(xcb_window_t window) const {
  auto state = Cardinals(window, Atom("WM_STATE"));
  // Only the first item of WM_STATE is the state.
  return state && !state->empty() && state->front() == kXcbIconicState;
}

bool XcbConnection::IsMinimised(xcb_window_t window) const {
  auto attributes = TakeXcbReply(
      xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  // A window without attributes is gone and counts as minimised; the property reads that follow
  // are made only for a viewable window.
  return !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || IsIconic(window) ||
         ListHolds(window, Atom("_NET_WM_STATE"), Atom("_NET_WM_STATE_HIDDEN"));
}

std::optional<std::string> XcbConnection::Text(xcb_window_t window, xcb_atom_t property) const {
  auto reply = Property(window, property, 8);
  if (!reply) return std::nullopt;
  // Built with an explicit length, so zero bytes inside the value survive, as in WM_CLASS, which
  // holds two zero-ended strings.
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     xcb_get_property_value_length(reply.get()));
}

}  // namespace pelmorant
