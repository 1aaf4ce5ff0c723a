/*
 * Sends one fake press and release of an unused key while either Alt key is held, waiting for the
 * server before returning; AltMask keeps the keyboard it needs between calls.
 */
#include "platform/hotkeys/AltMask.h"

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include "platform/hotkeys/X11Keyboard.h"

namespace pelmorant {

void MaskAltRelease(xcb_connection_t* connection, xcb_window_t root, const X11Keyboard& keyboard) {
  const XcbReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
  if (!keymap) return;
  bool altDown = false;
  for (const xcb_keysym_t alt : {xcb_keysym_t(XK_Alt_L), xcb_keysym_t(XK_Alt_R)}) {
    for (const xcb_keycode_t keycode : keyboard.KeycodesOf(alt)) {
      // The reply holds one bit per keycode: keycode 108 is bit 4 of byte 13.
      altDown = altDown || (keymap->keys[keycode / 8] & (1u << (keycode % 8))) != 0;
    }
  }
  const std::optional<xcb_keycode_t> unused = keyboard.UnusedKeycode();
  if (!altDown || !unused) return;
  xcb_test_fake_input(connection, XCB_KEY_PRESS, *unused, XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_test_fake_input(connection, XCB_KEY_RELEASE, *unused, XCB_CURRENT_TIME, root, 0, 0, 0);
  // The keys are in before anything the user does next.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

AltMask::AltMask(xcb_connection_t* connection) : connection_(connection) {}

// Defined here, where X11Keyboard is complete, because the header merely declares it and
// unique_ptr must be able to delete it.
AltMask::~AltMask() = default;

void AltMask::Apply(xcb_window_t root) {
  if (!keyboard_) keyboard_ = std::make_unique<X11Keyboard>(connection_);
  MaskAltRelease(connection_, root, *keyboard_);
}

}  // namespace pelmorant
