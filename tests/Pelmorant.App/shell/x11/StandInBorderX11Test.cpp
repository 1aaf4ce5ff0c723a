/*
 * Shows a StandInBorderWindow on a private X server and checks, as a second X client would see it,
 * what it paints, where it lets clicks through and when it goes away. The Qt application is made
 * once for the suite, while each test opens its own xcb connection and maps a full-screen window
 * of a known colour. Painted results are read back from the root window's pixels. Because Qt and
 * xcb talk to the server over separate connections, the test polls with RunEventsUntil until the
 * expected state appears.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QImage>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "Pelmorant.App/shell/StandInBorderTestKit.h"
#include "Pelmorant.App/shell/StandInBorderWindow.h"
#include "support/RunEventsUntil.h"
#include "support/X11GuiApplication.h"

namespace pelmorant {
namespace {

// Sizes both the private screen and the window below, so that window fills the screen and any
// pixel the frame leaves free shows kBelowColour.
constexpr int kBorderX11Width = 640;
constexpr int kBorderX11Height = 480;
constexpr std::uint32_t kBelowColour = 0x2040C0;

// The border on a private X server, with a Qt application on it and a window of another client
// below the frame.
class StandInBorderX11Test : public ::testing::Test {
 protected:
  // Runs before the first fixture is constructed, which matters because the constructor connects
  // to the display straight away.
  static void SetUpTestSuite() {
    display_ = new testing::X11GuiApplication("pelmorant-border-tests", kBorderX11Width, kBorderX11Height);
  }
  static void TearDownTestSuite() { delete display_; }

  // With nullptr, xcb takes the display from the DISPLAY environment variable. The window is
  // mapped before the test body runs, so a border shown later lands above it.
  StandInBorderX11Test() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    below_ = xcb_generate_id(connection_);
    // The values have to follow the order of the mask's bits, lowest first: back pixel, override
    // redirect, event mask. Override redirect keeps a window manager from moving or framing the
    // window, and the press mask is what makes the server report clicks to this client.
    const std::uint32_t values[] = {kBelowColour, 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, below_, root_, 0, 0, kBorderX11Width, kBorderX11Height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, below_);
    Sync();
  }
  // Closing the connection also makes the server destroy the window below, so it needs no destroy
  // call of its own.
  ~StandInBorderX11Test() override { xcb_disconnect(connection_); }

  // A round trip: the server handles one client's requests in order, so once this reply arrives
  // the earlier requests on connection_ have been carried out. The reply's content is not used.
  void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  // The screen's colour at (x, y) as 0xRRGGBB.
  std::uint32_t PixelAt(int x, int y) {
    // Reading from the root window includes the windows lying over it, so this is the colour
    // actually visible there.
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), 1, 1, ~0u),
                            nullptr);
    const std::uint8_t* bytes = xcb_get_image_data(image);
    // The bytes lie blue, green, red in memory. For 0x2040C0 they are C0, 40, 20, and the shifts
    // put them back as 0x2040C0.
    const std::uint32_t colour = (bytes[2] << 16) | (bytes[1] << 8) | bytes[0];
    std::free(image);
    return colour;
  }

  // The whole screen, saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set.
  void SavePicture(const char* name) {
    const char* folder = std::getenv("PELMORANT_TEST_PICTURES");
    if (!folder) return;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, kBorderX11Width, kBorderX11Height, ~0u),
        nullptr);
    // QImage uses the reply's memory without copying it, so the reply may be freed only after the
    // save.
    QImage picture(xcb_get_image_data(image), kBorderX11Width, kBorderX11Height, QImage::Format_RGB32);
    picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    std::free(image);
  }

  // Mapped top-level windows titled as the border's frames.
  int MappedFrames() {
    int count = 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      xcb_get_property_reply_t* title = xcb_get_property_reply(
          connection_,
          xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
      const std::string text(static_cast<const char*>(xcb_get_property_value(title)),
                             xcb_get_property_value_length(title));
      // Counts a window only when it is viewable and its whole title matches, so a frame that
      // still exists but is hidden does not count.
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && text == StandInBorderWindow::kTitle) ++count;
      std::free(title);
      std::free(attributes);
    }
    std::free(tree);
    return count;
  }

  // Clicks at (x, y) through XTest and waits for a press on the window below.
  bool ClickReachesTheWindowBelow(int x, int y) {
    // The motion comes first because a fake button event lands wherever the pointer is. Detail 0
    // makes the coordinates absolute on the root window.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Polling for events does not send buffered requests, so without the flush the click might
    // never reach the server.
    xcb_flush(connection_);
    bool pressed = false;
    testing::RunEventsUntil([&] {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The mask strips the bit that marks events sent by another client, leaving the plain
        // event type.
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS &&
            reinterpret_cast<xcb_button_press_event_t*>(event)->event == below_)
          pressed = true;
        std::free(event);
      }
      return pressed;
    });
    return pressed;
  }

  static inline testing::X11GuiApplication* display_ = nullptr;
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_window_t below_ = 0;
};

TEST_F(StandInBorderX11Test, TheFrameCoversOnlyTheEdgesAndClicksOnItReachTheWindowBelow) {
  StandInBorderWindow border(std::make_shared<testing::FakeCaptureExclusion>());
  border.Show();
  // The second call must add nothing, which the single entry in Frames() and the count of mapped
  // windows below both confirm.
  border.Show();
  ASSERT_EQ(border.Frames().size(), 1u);
  const int right = kBorderX11Width - 1;
  const int bottom = kBorderX11Height - 1;
  // Waiting for two opposite corners lets painting finish along all four edges before single
  // pixels are compared.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return PixelAt(0, 0) == StandInBorderWindow::kColour; }));
  ASSERT_TRUE(testing::RunEventsUntil([&] { return PixelAt(right, bottom) == StandInBorderWindow::kColour; }));
  EXPECT_EQ(MappedFrames(), 1) << "showing twice makes one set";
  // Five pixels at 96 DPI along every edge, the window below everywhere inside.
  EXPECT_EQ(PixelAt(4, 200), StandInBorderWindow::kColour);
  EXPECT_EQ(PixelAt(5, 200), kBelowColour);
  EXPECT_EQ(PixelAt(300, 4), StandInBorderWindow::kColour);
  EXPECT_EQ(PixelAt(300, 5), kBelowColour);
  // With right at 639, the frame covers x 635 to 639 and 634 is the first column inside.
  EXPECT_EQ(PixelAt(right - 4, 200), StandInBorderWindow::kColour);
  EXPECT_EQ(PixelAt(right - 5, 200), kBelowColour);
  EXPECT_EQ(PixelAt(300, bottom - 4), StandInBorderWindow::kColour);
  EXPECT_EQ(PixelAt(kBorderX11Width / 2, kBorderX11Height / 2), kBelowColour);
  SavePicture("stand-in-border");

  // x = 2 lies within the five-pixel band, so the click is aimed at the frame itself and not at
  // the free area.
  EXPECT_TRUE(ClickReachesTheWindowBelow(2, 200)) << "the frame takes no clicks";

  border.Hide();
  Sync();
  ASSERT_TRUE(testing::RunEventsUntil([&] { return MappedFrames() == 0; }));
}

}  // namespace
}  // namespace pelmorant
