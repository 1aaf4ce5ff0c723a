/*
 * Tells which modifier keys are held by testing bits in the X server's bitmap of pressed keys. The
 * constructor looks up the keycodes of the wanted keysyms once, through a temporary X11Keyboard,
 * and Read then fetches one bitmap and checks it against those lists. A keyboard layout changed
 * after Open is therefore not picked up.
 */
#include "platform/hotkeys/KeyboardState.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <initializer_list>

#include "platform/hotkeys/X11Keyboard.h"

namespace pelmorant {

struct KeyboardState::Connection {
  explicit Connection(xcb_connection_t* handle) : Handle(handle) {}
  ~Connection() { xcb_disconnect(Handle); }
  xcb_connection_t* const Handle;
};

namespace {

std::vector<std::uint8_t> KeycodesOf(const X11Keyboard& keyboard, std::initializer_list<xcb_keysym_t> keysyms) {
  std::vector<std::uint8_t> keycodes;
  for (const xcb_keysym_t keysym : keysyms) {
    for (const xcb_keycode_t keycode : keyboard.KeycodesOf(keysym)) keycodes.push_back(keycode);
  }
  return keycodes;
}

bool AnyDown(const xcb_query_keymap_reply_t& keymap, const std::vector<std::uint8_t>& keycodes) {
  for (const std::uint8_t keycode : keycodes) {
    // The bitmap has one bit per keycode, 32 bytes for 256 codes: keycode 50 is bit 2 of byte 6.
    if ((keymap.keys[keycode / 8] & (1u << (keycode % 8))) != 0) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<KeyboardState> KeyboardState::Open() {
  auto connection = std::make_unique<Connection>(xcb_connect(nullptr, nullptr));
  // xcb_connect gives back an object even when it fails, and that object still has to be
  // disconnected; its owner does so on this return.
  if (xcb_connection_has_error(connection->Handle)) return nullptr;
  return std::unique_ptr<KeyboardState>(new KeyboardState(std::move(connection)));
}

KeyboardState::KeyboardState(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
  const X11Keyboard keyboard(connection_->Handle);
  alt_ = KeycodesOf(keyboard, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R});
  ctrl_ = KeycodesOf(keyboard, {XK_Control_L, XK_Control_R});
  shift_ = KeycodesOf(keyboard, {XK_Shift_L, XK_Shift_R});
  super_ = KeycodesOf(keyboard, {XK_Super_L, XK_Super_R});
  // XK_Alt_R is in alt_ too, so it sets both the Alt bit and RightAlt, while a key with only
  // ISO_Level3_Shift sets RightAlt alone.
  rightAlt_ = KeycodesOf(keyboard, {XK_Alt_R, XK_ISO_Level3_Shift});
  space_ = KeycodesOf(keyboard, {XK_space});
}

KeyboardState::~KeyboardState() = default;

KeyboardState::Held KeyboardState::Read() {
  xcb_connection_t* handle = connection_->Handle;
  const XcbReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(handle, xcb_query_keymap(handle), nullptr));
  if (!keymap) return {};
  Held held;
  if (AnyDown(*keymap, alt_)) held.Modifiers |= 1;
  if (AnyDown(*keymap, ctrl_)) held.Modifiers |= 2;
  if (AnyDown(*keymap, shift_)) held.Modifiers |= 4;
  if (AnyDown(*keymap, super_)) held.Modifiers |= 8;
  held.RightAlt = AnyDown(*keymap, rightAlt_);
  held.Space = AnyDown(*keymap, space_);
  return held;
}

}  // namespace pelmorant
