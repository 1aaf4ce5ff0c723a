/*
 * Sends a Ctrl shortcut as four fake key events over a private X connection. Open connects, and
 * SendCtrl looks up both keycodes before it sends anything, then checks each event with the server
 * in turn. Callers read the outcome from the returned count and from lastError_, which each call
 * resets.
 */
#include "platform/desktop/front/KeyboardInput.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "platform/hotkeys/X11Keyboard.h"

namespace pelmorant {

struct KeyboardInput::Connection {
  explicit Connection(xcb_connection_t* handle) : Handle(handle) {}
  ~Connection() { xcb_disconnect(Handle); }
  xcb_connection_t* const Handle;
};

std::unique_ptr<KeyboardInput> KeyboardInput::Open() {
  auto connection = std::make_unique<Connection>(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection->Handle)) return nullptr;
  return std::unique_ptr<KeyboardInput>(new KeyboardInput(std::move(connection)));
}

KeyboardInput::KeyboardInput(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

KeyboardInput::~KeyboardInput() = default;

int KeyboardInput::SendCtrl(std::uint32_t keysym) {
  xcb_connection_t* handle = connection_->Handle;
  lastError_ = 0;
  const X11Keyboard keyboard(handle);
  const auto ctrl = keyboard.KeycodeOf(XK_Control_L);
  const auto key = keyboard.KeycodeOf(keysym);
  if (!ctrl || !key) {
    lastError_ = XCB_VALUE;
    return 0;
  }
  const auto fake = [&](std::uint8_t type, xcb_keycode_t keycode) {
    const XcbReply<xcb_generic_error_t> error(
        xcb_request_check(handle, xcb_test_fake_input_checked(handle, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0)));
    if (error) lastError_ = error->error_code;
    // A broken connection can leave xcb_request_check with no error to return, so it is tested
    // separately.
    if (xcb_connection_has_error(handle)) lastError_ = XCB_CONN_ERROR;
    return lastError_ == 0;
  };
  int sent = 0;
  if (!fake(XCB_KEY_PRESS, *ctrl)) return sent;
  ++sent;
  if (fake(XCB_KEY_PRESS, *key)) {
    ++sent;
    if (fake(XCB_KEY_RELEASE, *key)) ++sent;
  }
  // This release is not counted: if the key press was refused, the result is 1 even though Ctrl
  // went down and up.
  if (sent < 3) {
    fake(XCB_KEY_RELEASE, *ctrl);
    return sent;
  }
  if (fake(XCB_KEY_RELEASE, *ctrl)) ++sent;
  return sent;
}

}  // namespace pelmorant
