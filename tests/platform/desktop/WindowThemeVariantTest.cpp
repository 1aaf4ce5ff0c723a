#include "platform/desktop/WindowThemeVariant.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"

namespace pelmorant {
namespace {

using testing::PrivateXServer;
using testing::ScopedEnvironment;

// A window of the test's own on the display, and what its property holds.
class ThemedWindow {
 public:
  ThemedWindow() : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 64, 64, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_flush(connection_);
  }
  ~ThemedWindow() { xcb_disconnect(connection_); }

  std::uint32_t Id() const { return window_; }
  std::string Variant() const {
    const char name[] = "_GTK_THEME_VARIANT";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 1, sizeof(name) - 1, name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return "";
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window_, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                               nullptr),
        &std::free);
    if (!value) return "";
    return std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(value.get())));
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_ = 0;
};

TEST(WindowThemeVariantTest, TheFramesVariantFollowsTheMode) {
  PrivateXServer server;
  ThemedWindow window;
  EXPECT_EQ(window.Variant(), "");
  for (const bool dark : {true, false, true}) {
    ASSERT_TRUE(SetWindowThemeVariant(window.Id(), dark));
    EXPECT_EQ(window.Variant(), dark ? "dark" : "light");
  }
}

TEST(WindowThemeVariantTest, NoDisplayOrAWindowThatIsNotThereTakesNothing) {
  {
    PrivateXServer server;
    EXPECT_FALSE(SetWindowThemeVariant(0x7FFFFF, true));
  }
  ScopedEnvironment noDisplay({{"DISPLAY", ":99999"}});
  EXPECT_FALSE(SetWindowThemeVariant(1, true));
}

}  // namespace
}  // namespace pelmorant
