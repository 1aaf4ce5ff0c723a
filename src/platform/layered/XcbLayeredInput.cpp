// The catcher of a layered window: the invisible window that takes the pointer and the keyboard
// for it, its pointer shapes, and the keys it turns into code points.
#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/xcb_cursor.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/layered/XcbLayeredDisplay.h"
#include "platform/layered/XcbLayeredKeys.h"

namespace pelmorant {
namespace {

// An input-only window, made on the first Catch and kept until ReleaseInput, receives pointer and
// key events where its input shape lets them in. StopCatching merely unmaps it, so a later Catch
// reuses it with its cursor. UseCursor needs it to exist and TakeKeyboard needs it mapped, so
// Catch has to come first. TakeKeyboard notes who had the focus and loads the keymap that Typed
// reads; ReturnKeyboard hands the focus back. Cursor ids gather in a list that ReleaseInput frees
// over the same connection, which must still be open then.
constexpr std::uint32_t kCatcherEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                         XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_LEAVE_WINDOW |
                                         XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE;

// Asks the server for its picture formats and takes the first direct 32-bit one with alpha in the
// top byte and blue in the lowest, the layout of a 0xAARRGGBB word. It returns 0 when the query
// fails or nothing matches, which PixelCursor treats as no cursor.
xcb_render_pictformat_t ArgbFormat(xcb_connection_t* c) {
  auto* formats = xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
  if (formats == nullptr) return 0;
  xcb_render_pictformat_t found = 0;
  for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem > 0 && found == 0;
       xcb_render_pictforminfo_next(&it)) {
    const xcb_render_pictforminfo_t& f = *it.data;
    if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && f.direct.alpha_shift == 24 &&
        f.direct.red_shift == 16 && f.direct.green_shift == 8 && f.direct.blue_shift == 0 && f.direct.alpha_mask == 0xff)
      found = f.id;
  }
  std::free(formats);
  return found;
}

}  // namespace

// WM_CLASS holds two strings, each ended by a zero byte. The literal is given its length, 9 + 1 +
// 9 + 1 = 20, because construction from a plain C string would stop at the first zero.
std::string XcbLayeredDisplay::ClassText() const {
  if (options_.ClassName.empty()) return std::string("pelmorant\0Pelmorant\0", 20);
  return options_.ClassName + '\0' + options_.ClassName + '\0';
}

// Can be called again while catching: it moves the same window and rebuilds its input shape from
// scratch. The holes are measured from the catcher's own corner, not the screen's, so a hole at X
// 10 in an area at X 100 lets clicks through from screen X 110.
void XcbLayeredDisplay::Catch(const ScreenArea& area, std::span<const ScreenArea> holes) {
  if (catcher_ == XCB_NONE) {
    catcher_ = xcb_generate_id(c_);
    const std::uint32_t values[] = {options_.OverrideRedirect ? 1u : 0u, kCatcherEvents};
    xcb_create_window(c_, 0, catcher_, x_->Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    SetText(catcher_, "WM_NAME", "STRING", options_.Title);
    SetText(catcher_, "WM_CLASS", "STRING", ClassText());
    SetAtoms(catcher_, "_NET_WM_WINDOW_TYPE", "ATOM", {"_NET_WM_WINDOW_TYPE_UTILITY"});
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, catcher_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &windows_.front().Id);
  }
  // X refuses a window of zero width or height, hence the floor of 1. Negative positions survive
  // the cast, since the server reads the low 16 bits as signed.
  const std::uint32_t place[] = {static_cast<std::uint32_t>(area.X), static_cast<std::uint32_t>(area.Y),
                                 static_cast<std::uint32_t>(std::max(area.Width, 1)),
                                 static_cast<std::uint32_t>(std::max(area.Height, 1))};
  xcb_configure_window(c_, catcher_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       place);
  const xcb_rectangle_t whole{0, 0, static_cast<std::uint16_t>(place[2]), static_cast<std::uint16_t>(place[3])};
  // The shape outlives earlier calls, so it is first set back to the full rectangle; otherwise
  // holes from the last Catch would remain.
  xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, catcher_, 0, 0, 1, &whole);
  std::vector<xcb_rectangle_t> cut;
  for (const ScreenArea& hole : holes) {
    // Empty holes are dropped, and a negative size would turn into a huge one in the unsigned
    // 16-bit fields.
    if (hole.Width <= 0 || hole.Height <= 0) continue;
    cut.push_back({static_cast<std::int16_t>(hole.X), static_cast<std::int16_t>(hole.Y),
                   static_cast<std::uint16_t>(hole.Width), static_cast<std::uint16_t>(hole.Height)});
  }
  if (!cut.empty()) {
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, catcher_, 0, 0,
                         static_cast<std::uint32_t>(cut.size()), cut.data());
  }
  if (!catcherMapped_) xcb_map_window(c_, catcher_);
  catcherMapped_ = true;
  // The main window goes up first and the catcher after it, so the catcher ends on top and gets
  // the pointer before the picture does.
  if (windows_.front().Mapped) Raise(windows_.front().Id);
  Raise(catcher_);
  xcb_flush(c_);
}

void XcbLayeredDisplay::StopCatching() {
  if (!catcherMapped_) return;
  xcb_unmap_window(c_, catcher_);
  catcherMapped_ = false;
  xcb_flush(c_);
}

// Loads the shape from the user's cursor theme. A result of 0 means that the context or the cursor
// could not be had; just the loaded ones are kept for ReleaseInput to free.
LayeredCursor XcbLayeredDisplay::ThemeCursor(LayeredThemeCursor shape) {
  xcb_cursor_context_t* context = nullptr;
  if (xcb_cursor_context_new(c_, const_cast<xcb_screen_t*>(&x_->Screen()), &context) < 0) return 0;
  const char* const name = shape == LayeredThemeCursor::Cross     ? "crosshair"
                           : shape == LayeredThemeCursor::SizeAll ? "fleur"
                                                                  : "hand2";
  const xcb_cursor_t cursor = xcb_cursor_load_cursor(context, name);
  xcb_cursor_context_free(context);
  if (cursor == XCB_CURSOR_NONE) return 0;
  cursors_.push_back(cursor);
  return cursor;
}

// Uploads the pixels to a 32-bit pixmap, wraps it in a Render picture and has the server make a
// cursor from that. The image must hold at least size * size words: for size 32 that is 1024
// words, sent as 4096 bytes.
LayeredCursor XcbLayeredDisplay::PixelCursor(std::span<const std::uint32_t> argb, std::int32_t size, std::int32_t hotX,
                                             std::int32_t hotY) {
  const xcb_render_pictformat_t format = ArgbFormat(c_);
  if (format == 0 || size <= 0 || argb.size() < std::size_t(size) * std::size_t(size)) return 0;
  const xcb_pixmap_t pixmap = xcb_generate_id(c_);
  xcb_create_pixmap(c_, 32, pixmap, x_->Root(), static_cast<std::uint16_t>(size), static_cast<std::uint16_t>(size));
  const xcb_gcontext_t gc = xcb_generate_id(c_);
  xcb_create_gc(c_, gc, pixmap, 0, nullptr);
  xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(size),
                static_cast<std::uint16_t>(size), 0, 0, 0, 32, static_cast<std::uint32_t>(size * size * 4),
                reinterpret_cast<const std::uint8_t*>(argb.data()));
  const xcb_render_picture_t picture = xcb_generate_id(c_);
  xcb_render_create_picture(c_, picture, pixmap, format, 0, nullptr);
  const xcb_cursor_t cursor = xcb_generate_id(c_);
  const auto made = xcb_render_create_cursor_checked(c_, cursor, picture, static_cast<std::uint16_t>(hotX),
                                                     static_cast<std::uint16_t>(hotY));
  // Waits for the server's verdict, so a refused cursor is reported as 0 rather than as a dead id.
  // The picture, context and pixmap are only scaffolding and are freed on both outcomes.
  xcb_generic_error_t* error = xcb_request_check(c_, made);
  xcb_render_free_picture(c_, picture);
  xcb_free_gc(c_, gc);
  xcb_free_pixmap(c_, pixmap);
  if (error != nullptr) {
    std::free(error);
    return 0;
  }
  cursors_.push_back(cursor);
  return cursor;
}

// Has no effect before the first Catch. A cursor of 0, as the makers return on failure, is X's
// None and leaves the catcher with its parent's pointer shape.
void XcbLayeredDisplay::UseCursor(LayeredCursor cursor) {
  if (catcher_ == XCB_NONE) return;
  xcb_change_window_attributes(c_, catcher_, XCB_CW_CURSOR, &cursor);
  xcb_flush(c_);
}

// Returns true only if the server confirms that the catcher holds the focus. The window to go back
// to is read before the focus moves, as afterwards the answer could be the catcher itself.
bool XcbLayeredDisplay::TakeKeyboard() {
  if (!catcherMapped_) return false;
  const auto active = x_->Cardinals(x_->Root(), x_->Atom("_NET_ACTIVE_WINDOW"));
  if (active && !active->empty() && active->front() != 0) {
    previousFocus_ = active->front();
  } else if (auto focus = TakeXcbReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr))) {
    // Focus values 0 and 1 stand for None and PointerRoot, not for windows, so neither is
    // remembered.
    previousFocus_ = focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : XCB_NONE;
  }
  if (!keys_) keys_ = std::make_unique<XcbLayeredKeys>();
  // Tested apart from keys_, because MaskAlt may already have made keys_ without a context. A
  // context that exists also keeps the XKB setup from running again.
  if (keys_->Context == nullptr) {
    keys_->Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    std::uint16_t major = 0, minor = 0;
    std::uint8_t event = 0, error = 0;
    if (keys_->Context != nullptr &&
        xkb_x11_setup_xkb_extension(c_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event, &error))
      keys_->Device = xkb_x11_get_core_keyboard_device_id(c_);
  }
  // The map is read anew: the user may have switched layouts since.
  keys_->Forget();
  if (keys_->Device >= 0) {
    keys_->Keymap = xkb_x11_keymap_new_from_device(keys_->Context, c_, keys_->Device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keys_->Keymap != nullptr) keys_->State = xkb_x11_state_new_from_device(keys_->Keymap, c_, keys_->Device);
  }
  xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, catcher_, XCB_CURRENT_TIME);
  // Setting the focus gives no answer of its own, and it can fail or be overridden, so the outcome
  // is read back.
  auto focus = TakeXcbReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  return focus && focus->focus == catcher_;
}

// Gives the focus back only while the catcher still has it, so a window the user has since chosen
// keeps it. The remembered window is cleared at once, even when nothing is handed back.
void XcbLayeredDisplay::ReturnKeyboard() {
  const xcb_window_t previous = std::exchange(previousFocus_, XCB_NONE);
  auto focus = TakeXcbReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  if (!focus || focus->focus != catcher_ || previous == XCB_NONE) return;
  // Only to a window that still exists.
  if (!TakeXcbReply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, previous), nullptr))) return;
  xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, previous, XCB_CURRENT_TIME);
  // A window manager that keeps the active window is asked too.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = previous;
  message.type = x_->Atom("_NET_ACTIVE_WINDOW");
  message.data.data32[0] = 2;  // from a pager-like program
  // Sent to the root with the substructure masks, since that is where a window manager listens for
  // such requests.
  xcb_send_event(c_, 0, x_->Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  // The focus has moved when this returns.
  TakeXcbReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

char32_t XcbLayeredDisplay::Typed(xcb_keycode_t keycode, std::uint16_t state) {
  if (!keys_ || keys_->State == nullptr) return 0;
  // The core state's modifier bits are XKB's real modifiers; the group sits in bits 13 and 14.
  xkb_state_update_mask(keys_->State, state & 0xFF, 0, 0, 0, 0, (state >> 13) & 3);
  return xkb_state_key_get_utf32(keys_->State, keycode);
}

// Works without a prior TakeKeyboard, as it makes keys_ itself. The Alt part is built once and
// applied again on later calls; it goes away with keys_ in ReleaseInput.
void XcbLayeredDisplay::MaskAlt() {
  if (!keys_) keys_ = std::make_unique<XcbLayeredKeys>();
  if (!keys_->Alt) keys_->Alt.emplace(c_);
  keys_->Alt->Apply(x_->Root());
}

// Clears each field after freeing what it named, so a second call sends no requests and a later
// Catch would make a new catcher.
void XcbLayeredDisplay::ReleaseInput() {
  if (catcher_ != XCB_NONE) xcb_destroy_window(c_, catcher_);
  for (const xcb_cursor_t cursor : cursors_) xcb_free_cursor(c_, cursor);
  cursors_.clear();
  catcher_ = XCB_NONE;
  catcherMapped_ = false;
  keys_.reset();
}

}  // namespace pelmorant
