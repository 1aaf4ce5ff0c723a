/*
 * Gives tests a desktop they can operate and read back through one XCB connection, along with the
 * plumbing that turns a window's callbacks into something to wait for. InkDesktop connects to the
 * default display, so a server must be running before one is made. Its input methods end in a
 * round trip, so the server has taken the input by the time they return; what a window draws in
 * answer comes later and has to be waited for. OpenInk connects a window to an InkReports, which
 * must outlive it, as the callbacks hold a reference.
 */
#pragma once

// A private X server of two 1920x1080 monitors side by side with a test window under everything
// that sees the clicks passing Screen Ink, XTest as the user's mouse and keys, and Screen Ink
// windows whose reports a test waits on.
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/ink/ScreenInkWindow.h"
#include "platform/screen/ScreenRead.h"
#include "support/PrivateXServer.h"
#include "support/SpawnedProgram.h"
#include "support/StillWriter.h"
#include "support/WindowReports.h"

namespace pelmorant::testing {

inline constexpr int kInkScreenWidth = 3840;
inline constexpr int kInkScreenHeight = 1080;
inline constexpr int kInkMonitorWidth = 1920;
// The panel's strip at the bottom, outside the work area.
inline constexpr int kInkWorkHeight = 1040;

// What the windows report, for the test to wait on.
struct InkReports : WindowReports {
  // The latest count that the window reported, not a sum made here.
  std::int64_t Frames = 0;

  // Compares only the start of each line, and also finds lines that were logged before the call.
  bool WaitLogged(const std::string& start) {
    return WaitUntil([&] {
      for (const std::string& line : Log)
        if (line.rfind(start, 0) == 0) return true;
      return false;
    });
  }
  // `count` is a total and not a number of further frames; add to FramesNow() to wait for new
  // ones.
  bool WaitFrames(std::int64_t count) {
    return WaitUntil([&] { return Frames >= count; });
  }
  std::int64_t FramesNow() {
    std::lock_guard lock(Mutex);
    return Frames;
  }
  // Waits until `shown` holds, looking again at each report and at least every 20 ms, as what
  // a window drew reaches the server after it reports the frame; false after 20 s.
  bool WaitShown(const std::function<bool()>& shown) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // `shown` runs without the mutex held, so it may lock the reports itself or make slow trips to
    // the server.
    while (!shown()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::unique_lock lock(Mutex);
      Changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
  }
};

// Whether the screen shows the colour (alpha aside) at (x, y).
inline bool ScreenShows(int x, int y, std::uint32_t argb) {
  const std::optional<ScreenReadPicture> picture = ScreenRead::Area(x, y, 1, 1);
  // A failed read counts as not shown, so a caller that polls simply looks again.
  if (!picture) return false;
  const std::uint8_t* pixel = picture->Bgra.data();
  return pixel[0] == (argb & 0xFF) && pixel[1] == ((argb >> 8) & 0xFF) && pixel[2] == ((argb >> 16) & 0xFF);
}

class InkDesktop {
 public:
  explicit InkDesktop(bool composited = false) {
    connection_ = xcb_connect(nullptr, nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    below_ = xcb_generate_id(connection_);
    // X reads these values in the order of their mask bits: background, override-redirect, events.
    // Override-redirect keeps a window manager from moving or framing the window.
    const std::uint32_t values[] = {0x808080, 1,
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS |
                                        XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, below_, root_, 0, 0, kInkScreenWidth, kInkScreenHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, below_);
    // x, y, width and height of the work area; 1080 - 1040 leaves 40 rows at the bottom for the
    // panel.
    const std::uint32_t area[] = {0, 0, kInkScreenWidth, kInkWorkHeight};
    SetRootProperty("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, 4, area);
    if (composited) StartCompositor();
    Sync();
  }
  ~InkDesktop() {
    // Lets the server finish what was sent before the connection closes. The compositor is a
    // member, so it ends only after this body.
    Sync();
    xcb_disconnect(connection_);
  }

  // The server handles a connection's requests in order, so the answer to any request proves that
  // the earlier ones are done. The focus itself is of no interest.
  void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  xcb_connection_t* Connection() const { return connection_; }
  xcb_window_t Root() const { return root_; }
  xcb_window_t Below() const { return below_; }

  xcb_atom_t Atom(const std::string& name) {
    // The 0 asks the server to create the atom if it does not exist yet, so a name that nobody has
    // used still gets one.
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
  }
  // `length` counts items of `format` bits, not bytes: the work area is four items of 32 bits.
  void SetRootProperty(const std::string& name, xcb_atom_t type, std::uint8_t format, std::uint32_t length,
                       const void* data) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, Atom(name), type, format, length, data);
    Sync();
  }

  // Starts xcompmgr and waits until it owns the compositing manager's selection.
  void StartCompositor() {
    xcb_prefetch_extension_data(connection_, &xcb_xfixes_id);
    // XFixes expects a client to state its version before it uses the extension.
    std::free(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
    // The server assigns extension event numbers at run time, so the selection event has to be
    // recognised relative to this base.
    const std::uint8_t first = xcb_get_extension_data(connection_, &xcb_xfixes_id)->first_event;
    const xcb_atom_t selection = Atom("_NET_WM_CM_S0");
    // Asked for before the compositor starts, so its taking of the selection cannot slip by
    // between the start and the wait.
    xcb_xfixes_select_selection_input(connection_, root_, selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    Sync();
    compositor_ = std::make_unique<SpawnedProgram>("/usr/bin/xcompmgr", std::vector<std::string>{});
    while (!Composited()) {
      xcb_generic_event_t* event = xcb_wait_for_event(connection_);
      // A null event means that the connection broke; waiting on would never end.
      if (event == nullptr) break;
      const bool owned = (event->response_type & 0x7F) == first + XCB_XFIXES_SELECTION_NOTIFY;
      std::free(event);
      if (owned) break;
    }
  }
  bool Composited() {
    auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, Atom("_NET_WM_CM_S0")),
                                                nullptr);
    // A selection that nobody holds is answered with XCB_NONE, so getting a reply is not enough.
    const bool owned = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
  }

  // The pointer and the buttons, through XTest as the user's mouse.
  void MoveTo(int x, int y) {
    // With detail 0 the motion goes to a position on the root window; it is not relative to where
    // the pointer was.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, std::int16_t(x), std::int16_t(y), 0);
    Sync();
  }
  void Button(std::uint8_t button, bool press) {
    xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root_,
                        0, 0, 0);
    Sync();
  }
  // Press and release are separate synced steps, so the server sees the pointer in place before
  // the button goes down.
  void Click(int x, int y, std::uint8_t button = 1) {
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
  }
  void Drag(const std::vector<std::pair<int, int>>& path, std::uint8_t button = 1) {
    // The path needs at least one point. Three points give a move, the press, two moves and the
    // release.
    MoveTo(path.front().first, path.front().second);
    Button(button, true);
    for (std::size_t i = 1; i < path.size(); ++i) MoveTo(path[i].first, path[i].second);
    Button(button, false);
  }
  // True when the window below got a button press since the last call.
  bool BelowWasClicked() {
    bool clicked = false;
    Sync();
    // Empties the whole queue, so key and focus events waiting there are lost to a later reader.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS) clicked = true;
      std::free(event);
    }
    return clicked;
  }

  // The mapped top-level windows, bottom to top, with their WM_CLASS instance.
  struct Shown {
    xcb_window_t Id;
    std::string Class;
    bool InputOnly;
  };
  std::vector<Shown> Mapped() {
    std::vector<Shown> shown;
    // The server lists children from the bottom of the stack to the top, which gives the result
    // its order.
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* attributes =
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      auto* name = xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
          nullptr);
      // A window can vanish between the listing and this question; its reply is then null and it
      // is skipped.
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        std::string text(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
        // WM_CLASS holds two strings, each ended by a zero byte, first the instance and then the
        // class; cutting at the first zero keeps the instance.
        shown.push_back({children[i], text.substr(0, text.find('\0')),
                         attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY});
      }
      std::free(name);
      std::free(attributes);
    }
    std::free(tree);
    return shown;
  }
  // The one mapped picture window of Screen Ink.
  std::optional<xcb_window_t> Ink() {
    // Goes from the bottom up, so the lowest match wins if several are mapped.
    for (const Shown& window : Mapped())
      if (window.Class.rfind("Pelmorant.ScreenInk.", 0) == 0 && !window.InputOnly) return window.Id;
    return std::nullopt;
  }

  struct Geometry {
    int X, Y, Width, Height;
    friend bool operator==(const Geometry&, const Geometry&) = default;
  };
  Geometry GeometryOf(xcb_window_t window) {
    // The position is relative to the parent, so it is a screen position only for top-level
    // windows.
    auto* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    const Geometry geometry{reply->x, reply->y, reply->width, reply->height};
    std::free(reply);
    return geometry;
  }

  // The window's own pixels, premultiplied BGRA.
  std::vector<std::uint8_t> PixelsOf(xcb_window_t window) {
    const Geometry g = GeometryOf(window);
    std::vector<std::uint8_t> pixels;
    // In bands: one reply holds at most 16 MB.
    for (int y = 0; y < g.Height; y += 256) {
      // The last band takes what is left: 1080 rows make four bands of 256 and one of 56. A band
      // of the full 3840 width is about 3.9 MB.
      const int rows = std::min(256, g.Height - y);
      auto* image = xcb_get_image_reply(connection_,
                                        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, std::int16_t(y),
                                                      std::uint16_t(g.Width), std::uint16_t(rows), ~0u),
                                        nullptr);
      const std::uint8_t* data = xcb_get_image_data(image);
      pixels.insert(pixels.end(), data, data + xcb_get_image_data_length(image));
      std::free(image);
    }
    return pixels;
  }

  // The rectangles of a window's shape of that kind.
  std::vector<xcb_rectangle_t> Shape(xcb_window_t window, xcb_shape_kind_t kind) {
    auto* reply = xcb_shape_get_rectangles_reply(connection_, xcb_shape_get_rectangles(connection_, window, kind), nullptr);
    std::vector<xcb_rectangle_t> rectangles;
    // Without a reply the list stays empty, the same as for a shape with no rectangles.
    if (reply) {
      const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
      rectangles.assign(r, r + xcb_shape_get_rectangles_rectangles_length(reply));
    }
    std::free(reply);
    return rectangles;
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t below_ = 0;
  std::unique_ptr<SpawnedProgram> compositor_;
};

// The two monitors the tests' windows see.
inline std::vector<ScreenArea> InkMonitors() { return {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}; }

// Opens a Screen Ink window reporting into `reports`, its events as lines.
inline std::unique_ptr<ScreenInkWindow> OpenInk(InkReports& reports, std::int32_t centreX, std::int32_t centreY,
                                                ScreenInkSettings settings = {},
                                                std::function<std::vector<ScreenArea>()> monitors = InkMonitors,
                                                std::function<void(std::int64_t)> drawn = {}) {
  ScreenInkWindow::Services services;
  services.Log = [&reports](const std::string& line) { reports.Add(&InkReports::Log, line); };
  services.MonitorLayout = std::move(monitors);
  services.Drawn = [&reports, drawn](std::int64_t frames) {
    // Called before the lock is taken, so the test's own hook may lock the same reports.
    if (drawn) drawn(frames);
    {
      std::lock_guard lock(reports.Mutex);
      reports.Frames = frames;
    }
    reports.Changed.notify_all();
  };
  auto window = ScreenInkWindow::Open(settings, centreX, centreY, services);
  window->ModeChanged().Subscribe([&reports](ScreenInkMode mode) {
    // Enum values are written as numbers, so an expected line reads like "ModeChanged 1".
    reports.Add(&InkReports::Events, "ModeChanged " + std::to_string(static_cast<int>(mode)));
  });
  window->Wheeled().Subscribe([&reports](InkWheel wheel, std::int32_t steps, bool writing) {
    // The words are the wheel's number, the steps and, while writing, a last word: "Wheeled 0 -1
    // writing".
    reports.Add(&InkReports::Events, "Wheeled " + std::to_string(static_cast<int>(wheel)) + " " +
                                         std::to_string(steps) + (writing ? " writing" : ""));
  });
  window->StoppedByDisplayChange().Subscribe([&reports] { reports.Add(&InkReports::Events, "Stopped"); });
  window->Failed().Subscribe([&reports](const std::string&) { reports.Add(&InkReports::Events, "Failed"); });
  return window;
}

// Writes premultiplied pixels over mid-grey, as a compositor shows them, when
// PELMORANT_TEST_PICTURES names a folder.
inline void SaveInkPicture(const std::string& name, const std::vector<std::uint8_t>& premultiplied, int width,
                           int height) {
  const char* folder = std::getenv("PELMORANT_TEST_PICTURES");
  if (folder == nullptr) return;
  std::vector<std::uint8_t> over(premultiplied.size());
  for (std::size_t i = 0; i < over.size(); i += 4) {
    for (int c = 0; c < 3; ++c)
      over[i + c] = std::uint8_t(premultiplied[i + c] + 128 * (255 - premultiplied[i + 3]) / 255);
    over[i + 3] = 255;
  }
  WritePng(std::filesystem::path(folder) / (name + ".png"), width, height, over);
}

// The alpha of one pixel of a window's picture.
inline int AlphaAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  // With a width of 1920, the alpha of (10, 2) is byte (2 * 1920 + 10) * 4 + 3 = 15403. The
  // coordinates are not checked against the picture's size.
  return pixels[(std::size_t(y) * width + x) * 4 + 3];
}

}  // namespace pelmorant::testing
