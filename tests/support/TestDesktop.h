#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelmorant::testing {

// Makes top-level windows and sets properties as client programs and a window manager would.
class TestDesktop {
 public:
  TestDesktop() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~TestDesktop() { xcb_disconnect(connection_); }

  xcb_window_t Root() const { return root_; }

  // A window at (x, y) filled with `background` (0xRRGGBB) whenever it is shown.
  xcb_window_t Make(int width = 100, int height = 50, bool overrideRedirect = false, std::uint32_t background = 0,
                    int x = 10, int y = 10) {
    xcb_window_t window = xcb_generate_id(connection_);
    std::uint32_t values[] = {background, overrideRedirect ? 1u : 0u};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    return window;
  }

  void Destroy(xcb_window_t window) { xcb_destroy_window(connection_, window); }

  void Map(xcb_window_t window) { xcb_map_window(connection_, window); }

  void Unmap(xcb_window_t window) { xcb_unmap_window(connection_, window); }

  // Fills the whole window with `colour` (0xRRGGBB) in one drawing request.
  void Fill(xcb_window_t window, std::uint32_t colour) {
    xcb_change_window_attributes(connection_, window, XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(connection_, 0, window, 0, 0, 0, 0);
  }

  void Resize(xcb_window_t window, int width, int height) {
    std::uint32_t values[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  }

  void Move(xcb_window_t window, int x, int y) {
    std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  }

  // Moves the mouse pointer to (x, y) on the screen.
  void MovePointer(int x, int y) {
    xcb_warp_pointer(connection_, XCB_NONE, root_, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y));
  }

  void SetText(xcb_window_t window, const std::string& property, const std::string& text,
               const std::string& type = "STRING") {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom(property), Atom(type), 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
  }

  void SetCardinals(xcb_window_t window, const std::string& property, const std::string& type,
                    const std::vector<std::uint32_t>& items) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom(property), Atom(type), 32,
                        static_cast<std::uint32_t>(items.size()), items.data());
  }

  std::uint32_t Atom(const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
  }

  // Returns once the server has handled every request sent so far.
  void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

}  // namespace pelmorant::testing
