#pragma once

#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/hotkeys/X11Keyboard.h"

namespace pelmorant::testing {

// A key event as the X server handled it.
struct SeenKey {
  bool Press = false;
  xcb_keycode_t Keycode = 0;
  friend bool operator==(const SeenKey&, const SeenKey&) = default;
};

// Another client of the display (DISPLAY): types keys through XTest as the user would, and grabs
// combinations as another application would.
class X11Client {
 public:
  X11Client() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    keyboard_.emplace(connection_);
  }
  // Waits until the server has handled every key sent, so that none of them reaches the next
  // client's keys (a lock toggled late changes what their combinations match).
  ~X11Client() {
    Sync();
    xcb_disconnect(connection_);
  }
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;

  bool Connected() const { return xcb_connection_has_error(connection_) == 0; }
  xcb_keycode_t Keycode(xcb_keysym_t keysym) const { return keyboard_->KeycodeOf(keysym).value_or(0); }
  const X11Keyboard& Keyboard() const { return *keyboard_; }

  void Press(xcb_keysym_t keysym) { Fake(XCB_KEY_PRESS, keysym); }
  void Release(xcb_keysym_t keysym) { Fake(XCB_KEY_RELEASE, keysym); }
  // Presses the keys in order and releases them in reverse order.
  void Type(const std::vector<xcb_keysym_t>& keys) {
    for (const xcb_keysym_t key : keys) Press(key);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) Release(*key);
  }
  // Returns once the server has handled every key sent so far.
  void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  // Grabs the key on the root window with X modifier `mask`, as another application would;
  // whether the server let it.
  bool Grab(std::uint16_t mask, xcb_keysym_t keysym) {
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        xcb_grab_key_checked(connection_, 0, root_, mask, Keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return error == nullptr;
  }

 private:
  void Fake(std::uint8_t type, xcb_keysym_t keysym) {
    xcb_test_fake_input(connection_, type, Keycode(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  std::optional<X11Keyboard> keyboard_;
};

// Every key press and release the X server handles, whichever client receives it (also during
// grabs, and the repeats of a held key), watched through the RECORD extension on its own thread.
class KeyRecorder {
 public:
  KeyRecorder() : control_(xcb_connect(nullptr, nullptr)), data_(xcb_connect(nullptr, nullptr)) {
    context_ = xcb_generate_id(control_);
    xcb_record_range_t range{};
    range.device_events.first = XCB_KEY_PRESS;
    range.device_events.last = XCB_KEY_RELEASE;
    xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    xcb_generic_error_t* error =
        xcb_request_check(control_, xcb_record_create_context_checked(control_, context_, 0, 1, 1, &clients, &range));
    ready_ = error == nullptr;
    std::free(error);
    if (!ready_) return;
    const auto cookie = xcb_record_enable_context(data_, context_);
    thread_ = std::thread([this, cookie] {
      while (xcb_record_enable_context_reply_t* reply = xcb_record_enable_context_reply(data_, cookie, nullptr)) {
        const bool ended = reply->category == kEndOfData;
        if (reply->category == kStartOfData) Started();
        if (reply->category == kFromServer) Take(reply);
        std::free(reply);
        if (ended) break;
      }
    });
    // Recording has begun once the server answers the start.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return started_; });
  }
  ~KeyRecorder() {
    if (thread_.joinable()) {
      xcb_record_disable_context(control_, context_);
      xcb_flush(control_);
      thread_.join();
      xcb_record_free_context(control_, context_);
    }
    xcb_disconnect(data_);
    xcb_disconnect(control_);
  }
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  bool Ready() const { return ready_; }

  // Waits until `done` holds for the keys seen so far, at most 20 s; the keys seen.
  std::vector<SeenKey> WaitUntil(const std::function<bool(const std::vector<SeenKey>&)>& done) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return done(seen_); });
    return seen_;
  }

  static std::size_t Count(const std::vector<SeenKey>& keys, SeenKey key) {
    return std::size_t(std::count(keys.begin(), keys.end(), key));
  }

 private:
  // The categories of the replies to a recording (xcb names none).
  static constexpr std::uint8_t kFromServer = 0;
  static constexpr std::uint8_t kStartOfData = 4;
  static constexpr std::uint8_t kEndOfData = 5;

  void Started() {
    std::lock_guard lock(mutex_);
    started_ = true;
    changed_.notify_all();
  }

  void Take(xcb_record_enable_context_reply_t* reply) {
    const std::uint8_t* data = xcb_record_enable_context_data(reply);
    const int length = xcb_record_enable_context_data_length(reply);
    std::lock_guard lock(mutex_);
    for (int at = 0; at + 32 <= length; at += 32) {
      const std::uint8_t type = data[at] & 0x7F;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
        seen_.push_back(SeenKey{type == XCB_KEY_PRESS, data[at + 1]});
    }
    changed_.notify_all();
  }

  xcb_connection_t* control_;
  xcb_connection_t* data_;
  xcb_record_context_t context_ = 0;
  bool ready_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  std::vector<SeenKey> seen_;
};

}  // namespace pelmorant::testing
