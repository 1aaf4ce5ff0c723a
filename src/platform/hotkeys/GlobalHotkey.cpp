// Global hotkeys on X11: one thread and one display connection per hotkey, a passive key grab
// on the root window for the combination and its lock variants, and an event loop that also
// waits on an eventfd, which Dispose writes to stop it.
#include "platform/hotkeys/GlobalHotkey.h"

#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
// xcb's XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <cerrno>
#include <cstdlib>
#include <future>

#include "platform/core/PlatformError.h"
#include "platform/hotkeys/AltMask.h"
#include "platform/core/WakeEvent.h"
#include "platform/core/X11ErrorNames.h"
#include "platform/hotkeys/X11Keyboard.h"

namespace pelmorant {

struct GlobalHotkey::Wake : WakeEvent {};

namespace {

constexpr std::chrono::seconds kStopWait{2};
constexpr std::uint8_t kBadAccess = 10;

struct CloseConnection {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, CloseConnection>;

// Makes the server report a held key as presses without releases between them (XKB's
// detectable auto-repeat), so that a held combination is one press.
void AskForDetectableAutoRepeat(xcb_connection_t* connection) {
  const XcbReply<xcb_xkb_use_extension_reply_t> xkb(
      xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
  if (!xkb || !xkb->supported) return;
  constexpr std::uint32_t kDetectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  free(xcb_xkb_per_client_flags_reply(
      connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, kDetectable, kDetectable, 0, 0, 0),
      nullptr));
}

// Waits until the server has handled everything sent so far on `connection`; every event it
// sent before is queued by then.
void RoundTrip(xcb_connection_t* connection) {
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Everything the hotkey's thread owns.
class HotkeyLoop {
 public:
  HotkeyLoop(std::int32_t modifiers, std::int32_t key, std::string description, GlobalHotkey::Callback callback,
             GlobalHotkey::Post post, std::shared_ptr<GlobalHotkey::Wake> wake)
      : modifiers_(modifiers),
        key_(key),
        description_(std::move(description)),
        callback_(std::move(callback)),
        post_(std::move(post)),
        wake_(std::move(wake)) {}

  // Connects and grabs; none on success, else the refusal.
  std::optional<std::string> Grab() {
    const char* display = std::getenv("DISPLAY");
    connection_.reset(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection_.get())) {
      return Refusal(std::string("cannot open the X display \"") + (display ? display : "") + "\"");
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
    keyboard_.emplace(connection_.get());
    const std::optional<xcb_keysym_t> keysym = KeysymOfVirtualKey(key_);
    if (!keysym) return Refusal("key code " + std::to_string(key_) + " is not a key hotkeys can use");
    const std::optional<xcb_keycode_t> keycode = keyboard_->KeycodeOf(*keysym);
    if (!keycode) return Refusal("no key of this keyboard types it");
    keycode_ = *keycode;
    AskForDetectableAutoRepeat(connection_.get());

    // The combination counts whatever the state of Num Lock and Caps Lock.
    const std::uint16_t base = ModifierMaskOf(modifiers_);
    const std::uint16_t numLock = keyboard_->NumLockMask();
    for (const std::uint16_t locks :
         {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock, std::uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
      const std::uint16_t mask = base | locks;
      if (std::find(masks_.begin(), masks_.end(), mask) == masks_.end()) masks_.push_back(mask);
    }
    std::vector<xcb_void_cookie_t> grabs;
    for (const std::uint16_t mask : masks_) {
      grabs.push_back(
          xcb_grab_key_checked(connection_.get(), 0, root_, mask, keycode_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<std::uint8_t> refused;
    for (const xcb_void_cookie_t grab : grabs) {
      const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_.get(), grab));
      if (error && !refused) refused = error->error_code;
    }
    if (!refused) return std::nullopt;
    Ungrab();
    if (*refused == kBadAccess) return description_ + " is already taken by another app (or another Pelmorant).";
    return Refusal(X11ErrorName(*refused));
  }

  // Hands each press to the callback until the wake-up, then lets the combination go.
  void Run() {
    std::array<pollfd, 2> fds = {pollfd{xcb_get_file_descriptor(connection_.get()), POLLIN, 0},
                                 pollfd{wake_->Fd(), POLLIN, 0}};
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get()))
        Handle(XcbReply<xcb_generic_event_t>(event));
      if (xcb_connection_has_error(connection_.get())) return;  // the display went away: nothing left to let go
      xcb_flush(connection_.get());
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
      if (fds[1].revents != 0) break;
    }
    // Presses made before the stop are still handed over, as they were queued before it.
    Ungrab();
    RoundTrip(connection_.get());
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_.get())) {
      Handle(XcbReply<xcb_generic_event_t>(event));
    }
  }

 private:
  std::string Refusal(const std::string& reason) const { return "XGrabKey(" + description_ + ") failed: " + reason; }

  void Ungrab() {
    for (const std::uint16_t mask : masks_) xcb_ungrab_key(connection_.get(), keycode_, root_, mask);
    xcb_flush(connection_.get());
  }

  void Handle(const XcbReply<xcb_generic_event_t>& event) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    if (reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail != keycode_) return;
    if (type == XCB_KEY_RELEASE) {
      held_ = false;
      return;
    }
    // A held key repeats its press: only the first one counts.
    if (held_) return;
    held_ = true;
    if (modifiers_ & GlobalHotkey::kAlt) MaskAltRelease(connection_.get(), root_, *keyboard_);
    post_(callback_);
  }

  const std::int32_t modifiers_;
  const std::int32_t key_;
  const std::string description_;
  const GlobalHotkey::Callback callback_;
  const GlobalHotkey::Post post_;
  const std::shared_ptr<GlobalHotkey::Wake> wake_;
  Connection connection_;
  xcb_window_t root_ = 0;
  std::optional<X11Keyboard> keyboard_;
  xcb_keycode_t keycode_ = 0;
  std::vector<std::uint16_t> masks_;
  bool held_ = false;
};

}  // namespace

GlobalHotkey::Registration GlobalHotkey::Register(std::int32_t modifiers, std::int32_t key, std::string description,
                                                  Callback callback, Post post) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return Registration{nullptr, "Hotkeys need an X11 display."};
  auto wake = std::make_shared<Wake>();
  auto loop = std::make_shared<HotkeyLoop>(modifiers, key, description, std::move(callback), std::move(post), wake);
  auto outcome = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> grabbed = outcome->get_future();
  std::unique_ptr<GlobalHotkey> hotkey(new GlobalHotkey(std::move(description), wake));
  hotkey->thread_ = BoundedThread("Pelmorant hotkey", ThreadPriority::Normal, [loop, outcome](std::stop_token) {
    std::optional<std::string> refusal;
    try {
      refusal = loop->Grab();
    } catch (const std::exception& error) {
      refusal = error.what();
    }
    outcome->set_value(refusal);
    if (!refusal) loop->Run();
  });
  if (std::optional<std::string> refusal = grabbed.get()) {
    hotkey->thread_.Join();  // it ends right after its answer
    return Registration{nullptr, std::move(refusal)};
  }
  return Registration{std::move(hotkey), std::nullopt};
}

GlobalHotkey::~GlobalHotkey() {
  try {
    Dispose();
  } catch (const PlatformError&) {
    thread_.StopAndWait(std::chrono::seconds(0));  // left to end with the process
  }
}

void GlobalHotkey::Dispose() {
  if (!thread_.IsStarted()) return;
  if (!wake_->Set()) {
    throw PlatformError("write to the hotkey thread's eventfd", errno, "Could not stop the hotkey thread.");
  }
  thread_.StopAndWait(kStopWait);
}

}  // namespace pelmorant
