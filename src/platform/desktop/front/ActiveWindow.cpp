/*
 * Finds the X window in front, reads its details and brings windows forward, over one connection
 * whose queries wait for their replies. Open connects and stores the root window and three atoms
 * in Connection, which the methods share. Read and HoldsFocus both rest on FrontId, so they judge
 * the front window alike; Read then adds owner, class strings and geometry. Activate either asks
 * the window manager or acts on the window itself.
 */
#include "platform/desktop/front/ActiveWindow.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstring>

#include "platform/desktop/front/XcbAtoms.h"
#include "platform/hotkeys/X11Keyboard.h"

namespace pelmorant {

// Owns the handle, so Open's early return after a failed connect releases it too.
struct ActiveWindow::Connection {
  explicit Connection(xcb_connection_t* handle) : Handle(handle) {}
  ~Connection() { xcb_disconnect(Handle); }
  xcb_connection_t* const Handle;
  xcb_window_t Root = XCB_NONE;
  xcb_atom_t ActiveAtom = XCB_NONE, PidAtom = XCB_NONE, CheckAtom = XCB_NONE;
};

namespace {

// `longs` counts 32-bit units: 1 asks for at most 4 bytes, 256 for at most 1024.
XcbReply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, std::uint32_t longs) {
  return XcbReply<xcb_get_property_reply_t>(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, longs), nullptr));
}

std::optional<std::uint32_t> CardinalOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type) {
  const auto reply = Property(c, window, property, type, 1);
  // An absent property still gets a reply, with format 0, and one of another type comes without
  // value bytes; both end here as none.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

std::unique_ptr<ActiveWindow> ActiveWindow::Open() {
  auto connection = std::make_unique<Connection>(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection->Handle)) return nullptr;
  connection->Root = RootOf(connection->Handle);
  connection->ActiveAtom = InternAtom(connection->Handle, "_NET_ACTIVE_WINDOW");
  connection->PidAtom = InternAtom(connection->Handle, "_NET_WM_PID");
  connection->CheckAtom = InternAtom(connection->Handle, "_NET_SUPPORTING_WM_CHECK");
  return std::unique_ptr<ActiveWindow>(new ActiveWindow(std::move(connection)));
}

ActiveWindow::ActiveWindow(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

ActiveWindow::~ActiveWindow() = default;

std::optional<std::uint32_t> ActiveWindow::FrontId() {
  xcb_connection_t* c = connection_->Handle;
  const auto active = CardinalOf(c, connection_->Root, connection_->ActiveAtom, XCB_ATOM_WINDOW);
  if (active && *active != XCB_NONE) return *active;
  const XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  // None and PointerRoot are focus states, not windows, and the root belongs to no application, so
  // there is nothing to climb from.
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == connection_->Root) {
    return std::nullopt;
  }
  xcb_window_t window = focus->focus;
  for (;;) {
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return std::nullopt;
    // Climbs until the parent is the root: with the focus on C, inside B, inside A under the root,
    // the result is A. A window destroyed on the way gives no reply and ends the search with none.
    if (tree->parent == connection_->Root || tree->parent == XCB_NONE) return window;
    window = tree->parent;
  }
}

std::optional<FrontWindow> ActiveWindow::Read() {
  const auto id = FrontId();
  if (!id) return std::nullopt;
  xcb_connection_t* c = connection_->Handle;
  FrontWindow front;
  front.Id = *id;
  front.Client = ClientOf(*id);
  front.Pid = PidOfClient(*id);
  // The property is only what the window says of itself, so it is asked second, when the server
  // names no process.
  if (!front.Pid) {
    if (const auto pid = CardinalOf(c, *id, connection_->PidAtom, XCB_ATOM_CARDINAL)) {
      front.Pid = static_cast<std::int32_t>(*pid);
    }
  }
  if (const auto names = Property(c, *id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256)) {
    const char* text = static_cast<const char*>(xcb_get_property_value(names.get()));
    const std::string both(text, static_cast<std::size_t>(xcb_get_property_value_length(names.get())));
    // WM_CLASS holds two strings, each ended by a null: "xterm\0XTerm\0" gives end 5, instance
    // "xterm" and a class read from index 6 up to its own null. Without a null the whole text is
    // the instance and the class stays empty.
    const std::size_t end = both.find('\0');
    front.Instance = both.substr(0, end);
    if (end != std::string::npos) front.Class = std::string(both.c_str() + end + 1);
  }
  const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, *id), nullptr));
  // The geometry's own x and y are relative to the parent, which may be a frame, so the position
  // comes from translating the window's corner 0,0 to the root. The window may vanish between
  // requests; fields without a reply stay 0.
  const XcbReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, *id, connection_->Root, 0, 0), nullptr));
  if (geometry) {
    front.Width = geometry->width;
    front.Height = geometry->height;
  }
  if (place) {
    front.X = place->dst_x;
    front.Y = place->dst_y;
  }
  return front;
}

bool ActiveWindow::HoldsFocus(std::uint32_t window) {
  const auto id = FrontId();
  return id && *id == window;
}

bool ActiveWindow::Activate(std::uint32_t window) {
  xcb_connection_t* c = connection_->Handle;
  const auto manager = CardinalOf(c, connection_->Root, connection_->CheckAtom, XCB_ATOM_WINDOW);
  // A window manager that follows EWMH names its check window on the root. Only then is there
  // someone to act on the message, which goes to the root with the substructure masks that
  // managers listen on.
  if (manager && *manager != XCB_NONE) {
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = connection_->ActiveAtom;
    message.data.data32[0] = 2;  // the request comes from a pager, not from an application
    message.data.data32[1] = XCB_CURRENT_TIME;
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_send_event_checked(c, 0, connection_->Root,
                                  XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                  reinterpret_cast<const char*>(&message))));
    // No error means that the server accepted the event, not that the window manager brought the
    // window forward.
    return !error;
  }
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  const XcbReply<xcb_generic_error_t> raised(
      xcb_request_check(c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above)));
  // Tried even if raising failed; success needs both. Should the window later become unviewable,
  // the focus reverts to its parent.
  const XcbReply<xcb_generic_error_t> focused(xcb_request_check(
      c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
  return !raised && !focused;
}

std::uint32_t ActiveWindow::ClientOf(std::uint32_t id) const {
  // The mask covers the bits that a client chooses for itself; clearing them leaves its base. With
  // a mask of 0x1fffff, 0x3a00007 becomes 0x3a00000.
  return id & ~xcb_get_setup(connection_->Handle)->resource_id_mask;
}

std::optional<std::int32_t> ActiveWindow::PidOfClient(std::uint32_t id) {
  xcb_connection_t* c = connection_->Handle;
  const xcb_res_client_id_spec_t spec{id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  const XcbReply<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
  if (!reply) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
    // The length check comes before the value is read, since an entry may carry no data.
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) >= 1) {
      return static_cast<std::int32_t>(*xcb_res_client_id_value_value(it.data));
    }
  }
  return std::nullopt;
}

}  // namespace pelmorant
