#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>

#include "Pelmorant.App/windows/MarkupCardWindow.h"

namespace pelmorant::testing {

// Frees an xcb reply at the end of its scope.
template <typename T>
struct Reply {
  T* Value;
  explicit Reply(T* value) : Value(value) {}
  ~Reply() { std::free(Value); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return Value; }
  explicit operator bool() const { return Value != nullptr; }
};

// A connection of the test's own to the display ($DISPLAY) that looks at Markup cards and clicks
// on them as the user would.
class MarkupCardProbe {
 public:
  MarkupCardProbe() : c_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
  ~MarkupCardProbe() { xcb_disconnect(c_); }
  MarkupCardProbe(const MarkupCardProbe&) = delete;
  MarkupCardProbe& operator=(const MarkupCardProbe&) = delete;

  xcb_connection_t* Connection() const { return c_; }
  xcb_window_t Root() const { return root_; }

  // The card's place and size on the screen.
  xcb_rectangle_t Geometry(const MarkupCardWindow& card) const {
    Reply geometry(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, static_cast<xcb_window_t>(*card.WindowId())),
                                          nullptr));
    return {geometry->x, geometry->y, geometry->width, geometry->height};
  }

  // Whether the card's window comes to hold its picture: the dark grey fill beside the text,
  // premultiplied (waits at most 20 s). The card's own connection places, maps and paints it:
  // until the server did that, the window is still 1x1 at the origin or not yet viewable, so its
  // place is read again at each look.
  bool ShowsItsFill(const MarkupCardWindow& card) const {
    const auto window = static_cast<xcb_window_t>(*card.WindowId());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const xcb_rectangle_t placed = Geometry(card);
      if (placed.width <= 4) continue;
      Reply image(xcb_get_image_reply(
          c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 4, static_cast<std::int16_t>(placed.height / 2), 1, 1, ~0u),
          nullptr));
      if (!image) continue;  // not viewable yet
      const std::uint8_t* pixel = xcb_get_image_data(image.Value);
      if (pixel[0] == 31 && pixel[1] == 31 && pixel[2] == 31 && pixel[3] == 245) return true;
    }
    return false;
  }

  // The middle of a card's row of buttons, from the top of the screen.
  int ButtonsMiddle(const MarkupCardWindow& card) const {
    const xcb_rectangle_t placed = Geometry(card);
    return placed.y + placed.height - 14 - 16;
  }

  // A left click at (x, y) on the screen through XTest.
  void Click(int x, int y) const {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
    Sync();
  }

  void Sync() const { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

}  // namespace pelmorant::testing
