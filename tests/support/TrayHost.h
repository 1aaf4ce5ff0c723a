#pragma once

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelmorant::testing {

// A system tray of our own on the display named by DISPLAY, as a desktop's panel would run it: it
// owns the selection _NET_SYSTEM_TRAY_S0, announces itself to the root window and takes each icon
// that asks to dock into its own window (at the top-left of the screen, 24x24 pixels an icon).
// Ends when destroyed, as a panel that quits or restarts does.
class TrayHost {
 public:
  static constexpr int kIconSize = 24;

  TrayHost() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("TrayHost: no display");
    if (pipe(wake_) != 0) throw std::runtime_error("TrayHost: pipe");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    selection_ = Atom("_NET_SYSTEM_TRAY_S0");
    opcode_ = Atom("_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = Atom("MANAGER");
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->black_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 8 * kIconSize, kIconSize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, window_);
    xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = root_;
    announce.type = manager;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection_;
    announce.data.data32[2] = window_;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
    xcb_flush(connection_);
    thread_ = std::thread([this] { Serve(); });
  }

  ~TrayHost() {
    const char stop = 1;
    (void)!write(wake_[1], &stop, 1);
    thread_.join();
    xcb_disconnect(connection_);
    close(wake_[0]);
    close(wake_[1]);
  }
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  // The icon windows docked so far, each once, in order.
  std::vector<xcb_window_t> Docked() const {
    std::lock_guard lock(mutex_);
    return docked_;
  }

  // Waits until `count` icons have docked, at most `timeout`; whether they did.
  bool WaitForDocked(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return dockedChanged_.wait_for(lock, timeout, [&] { return docked_.size() >= count; });
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
  }

  void Serve() {
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
          // SYSTEM_TRAY_REQUEST_DOCK is opcode 0; the icon's window is the third value.
          if (message->type == opcode_ && message->data.data32[1] == 0) Dock(message->data.data32[2]);
        }
        std::free(event);
      }
      if (xcb_connection_has_error(connection_)) return;
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
    }
  }

  void Dock(xcb_window_t icon) {
    std::lock_guard lock(mutex_);
    // An icon may ask again; it keeps its place.
    auto slot = std::find(docked_.begin(), docked_.end(), icon);
    if (slot == docked_.end()) slot = docked_.insert(docked_.end(), icon);
    const std::uint32_t geometry[] = {static_cast<std::uint32_t>((slot - docked_.begin()) * kIconSize), 0, kIconSize,
                                      kIconSize};
    xcb_reparent_window(connection_, icon, window_, geometry[0], 0);
    xcb_configure_window(connection_, icon,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_map_window(connection_, icon);
    xcb_flush(connection_);
    dockedChanged_.notify_all();
  }

  xcb_connection_t* connection_;
  int wake_[2] = {-1, -1};
  xcb_window_t root_ = 0, window_ = 0;
  xcb_atom_t selection_ = 0, opcode_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable dockedChanged_;
  std::vector<xcb_window_t> docked_;
  std::thread thread_;
};

}  // namespace pelmorant::testing
