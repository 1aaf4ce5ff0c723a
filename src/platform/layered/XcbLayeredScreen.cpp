// A layered window's reads of the screen beneath it: pictures of a part of it, the wait for the
// compositor to show what changed, and the Escape key pressed in any window.
#include <X11/keysym.h>
#include <poll.h>
#include <xcb/present.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/core/PlatformError.h"
#include "platform/core/X11ErrorNames.h"
#include "platform/layered/XcbLayeredDisplay.h"
#include "platform/screen/ShmGrabber.h"

namespace pelmorant {
namespace {

// One frame of a 60 Hz screen, the wait when the server sends no refresh notices.
constexpr std::chrono::microseconds kFrame{16'667};
// Limits one wait for a refresh notice. A wait that runs out is followed by a kFrame sleep, so the
// two rounds of WaitForScreen take at most about 2 × (100 + 16.7) = 233 ms plus the round trip.
constexpr int kRefreshTimeoutMs = 100;

// Every keycode that types Escape at any level.
std::vector<xcb_keycode_t> EscapeKeycodes(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto mapping = TakeXcbReply(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count)), nullptr));
  std::vector<xcb_keycode_t> keycodes;
  // An empty list means the mapping is unknown, and callers ask again on their next call. The zero
  // check also protects the division below.
  if (!mapping || mapping->keysyms_per_keycode == 0) return keycodes;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
  for (int i = 0; i < length; ++i) {
    // Keysyms lie in rows, one row per keycode: with a lowest keycode of 8 and 7 keysyms per row,
    // index 10 belongs to keycode 8 + 10 / 7 = 9.
    const auto keycode = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
    // A row is contiguous, so comparing with the last keycode added is enough to list each one
    // once.
    if (keysyms[i] == XK_Escape && (keycodes.empty() || keycodes.back() != keycode)) keycodes.push_back(keycode);
  }
  return keycodes;
}

}  // namespace

void XcbLayeredDisplay::WatchEscape(bool on) {
  if (on == watchingEscape_) return;
  watchingEscape_ = on;
  // A press latched during an earlier watch must not count for this one.
  escapeSeen_ = false;
  if (escapeKeys_.empty()) escapeKeys_ = EscapeKeycodes(c_);
  // The opcode is stored only after the version check passes; until then TakeRawKey ignores every
  // event and EscapePressed relies on the key state alone.
  if (!xinputOpcode_) {
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c_, &xcb_input_id);
    if (xinput == nullptr || !xinput->present) return;
    // Raw events reach the root during other clients' grabs from version 2.1 on.
    auto version =
        TakeXcbReply(xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
    if (!version || version->major_version < 2) return;
    xinputOpcode_ = xinput->major_opcode;
  }
  // The request reads the mask words directly behind the head, so `mask` must stay right after it,
  // and the head's 1 is the number of those words. A zero mask ends the selection.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS) : 0u};
  xcb_input_xi_select_events(c_, x_->Root(), 1, &select.head);
  xcb_flush(c_);
}

// Returns true for every raw key press, Escape or not, so true means the event is dealt with; only
// an Escape keycode sets the latch that EscapePressed reads.
bool XcbLayeredDisplay::TakeRawKey(const xcb_generic_event_t& event) {
  if (!xinputOpcode_ || (event.response_type & 0x7F) != XCB_GE_GENERIC) return false;
  const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
  // All generic events share one response type; the extension's opcode and the event type together
  // tell them apart.
  if (generic.extension != *xinputOpcode_ || generic.event_type != XCB_INPUT_RAW_KEY_PRESS) return false;
  const auto& key = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
  if (std::find(escapeKeys_.begin(), escapeKeys_.end(), key.detail) != escapeKeys_.end()) escapeSeen_ = true;
  return true;
}

bool XcbLayeredDisplay::EscapePressed() {
  if (escapeKeys_.empty()) escapeKeys_ = EscapeKeycodes(c_);
  // The latch catches a tap pressed and released between two calls, and reading it clears it. A
  // key still held is found in the key state below and reported on each call.
  bool pressed = std::exchange(escapeSeen_, false);
  if (auto keymap = TakeXcbReply(xcb_query_keymap_reply(c_, xcb_query_keymap(c_), nullptr))) {
    // The key state has one bit per keycode: keycode 9 is bit 1 of byte 1.
    for (const xcb_keycode_t key : escapeKeys_)
      if ((keymap->keys[key / 8] >> (key % 8)) & 1) pressed = true;
  }
  return pressed;
}

bool XcbLayeredDisplay::GrabScreen(const ScreenArea& area, std::span<std::uint8_t> into, std::string& refusal) {
  if (!grabber_) grabber_ = std::make_unique<ShmGrabber>(*x_);
  std::uint8_t code = 0;
  if (grabber_->GrabInto(x_->Root(), area.X, area.Y, area.Width, area.Height, into, &code)) return true;
  // A code still at zero means the grab failed without an X error to name.
  refusal = code != 0 ? X11ErrorName(code) : "the server sent no picture";
  return false;
}

void XcbLayeredDisplay::WaitForScreen() {
  // A round trip: the server has handled every request before it.
  TakeXcbReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  if (!refreshTried_) {
    refreshTried_ = true;
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(c_, &xcb_present_id);
    if (present != nullptr && present->present) {
      std::free(xcb_present_query_version_reply(c_, xcb_present_query_version(c_, 1, 0), nullptr));
      const std::uint32_t id = xcb_generate_id(c_);
      xcb_present_select_input(c_, id, x_->Root(), XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
      // Notices for this id go to a queue of their own, so the event loop and WaitForRefresh do
      // not take each other's events.
      refreshes_ = xcb_register_for_special_xge(c_, &xcb_present_id, id, nullptr);
    }
  }
  for (int frame = 0; frame < 2; ++frame) {
    if (refreshes_ != nullptr && WaitForRefresh()) continue;
    std::this_thread::sleep_for(kFrame);
  }
}

bool XcbLayeredDisplay::WaitForRefresh() {
  // A notice that arrives after its wait has timed out carries an older serial, so a later wait
  // discards it.
  const std::uint32_t serial = ++refreshSerial_;
  // The next refresh of the screen after now.
  xcb_present_notify_msc(c_, x_->Root(), serial, 0, 1, 0);
  xcb_flush(c_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRefreshTimeoutMs);
  for (;;) {
    // The queue is emptied before polling, because a notice already read from the socket would not
    // make poll return.
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(c_, refreshes_)) {
      const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
      const bool ours = complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && complete->serial == serial;
      std::free(event);
      if (ours) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(c_)) return false;
    // The next read queues the notice for this queue and other events for the loop.
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    // The result does not matter: after a time-out, a signal or an unrelated event the loop checks
    // the queue and the remaining time again.
    poll(&fd, 1, int(left.count()));
  }
}

void XcbLayeredDisplay::ReleaseScreen() {
  if (refreshes_ != nullptr) xcb_unregister_for_special_event(c_, refreshes_);
  // Null makes WaitForScreen sleep instead of using the closed queue.
  refreshes_ = nullptr;
  grabber_.reset();
}

}  // namespace pelmorant
