// Markup cards on a private X server: where they show at each scale, clicks on their buttons
// reaching the UI thread once, the pointer's shape, hiding, and their failures.
#include "Pelmorant.App/windows/MarkupCardWindow.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "model/core/ManualDispatcher.h"
#include "support/MarkupCardProbe.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

const std::vector<std::string> kAllowDeny = {"Allow", "Deny"};
const std::string kRequest = "Ada (unverified) wants to mark up your screen";

// Refuses every window, as where captures cannot leave a window out. The cards must show all the
// same, and the refusal must reach the log.
class RefusingExclusion final : public CaptureExclusion {
 public:
  bool Exclude(std::uintptr_t) override { return false; }
};

using testing::Reply;

class MarkupCardWindowTest : public ::testing::Test {
 protected:
  // Builds shell_, which is declared after ui_ and log_ because these functions work on them. Work
  // for the UI thread only waits in ui_ until a test runs it, so clicks_ changes on the test's own
  // thread.
  MarkupCardWindow::Shell CardShell() {
    return {.PostToUi = [this](std::function<void()> work) { ui_.Post(std::move(work)); },
            .Log = [this](const std::string& line) { log_.push_back(line); },
            .Exclusion = std::make_shared<RefusingExclusion>()};
  }

  // The button's index in the list given to Show is what lands in clicks_: 0 for Allow and 1 for
  // Deny.
  MarkupCardWindow Card(const std::string& suffix = "Request") {
    return MarkupCardWindow(suffix, "Pelmorant Markup request",
                            [this](std::int32_t button) { clicks_.push_back(button); }, shell_);
  }

  xcb_rectangle_t Geometry(const MarkupCardWindow& card) const { return probe_.Geometry(card); }
  bool ShowsItsFill(const MarkupCardWindow& card) const { return probe_.ShowsItsFill(card); }
  void Click(int x, int y) const { probe_.Click(x, y); }
  void Sync() const { probe_.Sync(); }

  // Needs a card that is showing, as the window id is empty otherwise. The property holds two
  // strings, each ended by a null, so its length is taken from the reply and not from the first
  // null.
  std::string ClassOf(const MarkupCardWindow& card) {
    Reply property(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, static_cast<xcb_window_t>(*card.WindowId()), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
        nullptr));
    return std::string(static_cast<const char*>(xcb_get_property_value(property.Value)),
                       static_cast<std::size_t>(xcb_get_property_value_length(property.Value)));
  }

  // Replaces the root window's whole resource string, where X programs look up Xft.dpi. Sync makes
  // the server take it before a card, which has its own connection, can read it.
  void SetDpi(int dpi) {
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(resources.size()), resources.data());
    Sync();
  }

  // Members are made in this order and destroyed in reverse. The server must be up before the
  // probe connects, and c_ and root_ are read from the probe, so they have to stay below it.
  testing::PrivateXServer server_{1280, 720};
  testing::MarkupCardProbe probe_;
  xcb_connection_t* c_ = probe_.Connection();
  xcb_window_t root_ = probe_.Root();
  ManualDispatcher ui_;
  std::vector<std::string> log_;
  std::vector<std::int32_t> clicks_;
  MarkupCardWindow::Shell shell_ = CardShell();
};

TEST_F(MarkupCardWindowTest, ARequestShowsAtTheBottomRightAndNoticesStackFromTheTopCentreAtEachScale) {
  struct Case {
    int Dpi;
    std::int32_t Width;
    std::int32_t Margin;
  };
  // 144 dpi is 1.5 times 96, so the width goes from 340 to 510 and the margin from 16 to 24. The
  // request's left edge is then 1280 - 340 - 16 = 924 at the first scale and 1280 - 510 - 24 = 746
  // at the second.
  for (const Case c : {Case{96, 340, 16}, Case{144, 510, 24}}) {
    SetDpi(c.Dpi);
    MarkupCardWindow request = Card();
    request.Show(kRequest, kAllowDeny, std::nullopt, false, 0);
    EXPECT_TRUE(ShowsItsFill(request)) << c.Dpi;
    const xcb_rectangle_t placed = Geometry(request);
    EXPECT_EQ(placed.width, c.Width) << c.Dpi;
    EXPECT_EQ(placed.x, 1280 - c.Width - c.Margin) << c.Dpi;
    EXPECT_EQ(placed.y, 720 - placed.height - c.Margin) << c.Dpi;
    // The length is given because a string made from the literal alone would end at the first
    // null: each name has 28 characters and its null, and two of them make 58.
    EXPECT_EQ(ClassOf(request), std::string("Pelmorant.MarkupCard.Request\0Pelmorant.MarkupCard.Request\0", 58));

    MarkupCardWindow notice = Card("Notice2");
    notice.Show("You removed Ada", {"Close"}, ScreenArea{0, 0, 1280, 720}, true, 2);
    // The card's own connection places it before it puts its picture: once that shows, so does the place.
    EXPECT_TRUE(ShowsItsFill(notice)) << c.Dpi;
    const xcb_rectangle_t stacked = Geometry(notice);
    EXPECT_EQ(stacked.x, (1280 - c.Width) / 2) << c.Dpi;
    // The notice was shown at place 2, so two cards and two half margins lie above it. With a
    // margin of 16 and a card 100 high that is 16 + 2 * (100 + 8) = 232.
    EXPECT_EQ(stacked.y, c.Margin + 2 * (stacked.height + c.Margin / 2)) << c.Dpi;
  }
  EXPECT_EQ(log_, std::vector<std::string>{"The Markup card could not be kept out of captures (the X server cannot "
                                           "keep windows out of captures)."})
      << "four cards, one line";
}

TEST_F(MarkupCardWindowTest, AReleaseOnAButtonCallsBackOnceOnTheUiThreadAndElsewhereNothing) {
  MarkupCardWindow card = Card();
  card.Show(kRequest, kAllowDeny, std::nullopt, false, 0);
  ASSERT_TRUE(ShowsItsFill(card)) << "placed and shown before the clicks";
  const xcb_rectangle_t placed = Geometry(card);
  const int buttonsMiddle = probe_.ButtonsMiddle(card);
  // The offsets fit the layout at scale 1, where Allow spans 110 to 214 and Deny 222 to 326, so
  // 218 falls into the gap.
  Click(placed.x + 218, buttonsMiddle);  // between the buttons
  Click(placed.x + 30, placed.y + 20);   // on the text
  Click(placed.x + 160, buttonsMiddle);  // Allow
  // The two clicks that must do nothing were sent first, so a callback from either would come
  // before Allow's and spoil this list or the next.
  ui_.RunUntil([&] { return !clicks_.empty(); });
  EXPECT_EQ(clicks_, std::vector<std::int32_t>{0});
  Click(placed.x + 270, buttonsMiddle);  // Deny
  ui_.RunUntil([&] { return clicks_.size() == 2; });
  EXPECT_EQ(clicks_, (std::vector<std::int32_t>{0, 1}));

  // Pressed on a button, released beside it: nothing.
  xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(placed.x + 160),
                      static_cast<std::int16_t>(buttonsMiddle), 0);
  // Press and release are sent apart, with the pointer moved to the gap between them, which the
  // Click helper cannot do.
  xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(placed.x + 218),
                      static_cast<std::int16_t>(buttonsMiddle), 0);
  xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  // That nothing happens cannot be waited for, so a click on Deny marks the end. Had the release
  // beside Allow counted, the third entry would be 0 and not 1.
  Click(placed.x + 270, buttonsMiddle);
  ui_.RunUntil([&] { return clicks_.size() == 3; });
  EXPECT_EQ(clicks_, (std::vector<std::int32_t>{0, 1, 1}));
}

TEST_F(MarkupCardWindowTest, ThePointerOverTheCardIsAHand) {
  MarkupCardWindow card = Card();
  card.Show(kRequest, kAllowDeny, std::nullopt, false, 0);
  ASSERT_TRUE(ShowsItsFill(card)) << "placed before its picture shows";
  const xcb_rectangle_t placed = Geometry(card);
  // XFixes wants a client to state its version before its other requests. Only the exchange
  // matters, so the reply is freed unread.
  std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr));
  const auto cursorAt = [&](int x, int y) {
    xcb_warp_pointer(c_, XCB_NONE, root_, 0, 0, 0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    Reply image(xcb_xfixes_get_cursor_image_reply(c_, xcb_xfixes_get_cursor_image(c_), nullptr));
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.Value);
    // The pixels lie inside the reply, so they are copied out for the comparison. The point (10,
    // 10) is far from the card at the bottom right and gives the cursor of the bare screen.
    return std::vector<std::uint32_t>(pixels, pixels + image->width * image->height);
  };
  EXPECT_NE(cursorAt(placed.x + 30, placed.y + 20), cursorAt(10, 10));
}

TEST_F(MarkupCardWindowTest, TheSameShowAgainDrawsNothing) {
  MarkupCardWindow card = Card();
  card.Show(kRequest, kAllowDeny, std::nullopt, false, 0);
  ASSERT_TRUE(ShowsItsFill(card));
  const std::optional<std::uintptr_t> shown = card.WindowId();
  // While this connection holds the server, a card that drew anew would wait for its replies.
  xcb_grab_server(c_);
  // The server has to hold the grab before the other thread starts, or a redraw could slip through
  // unnoticed.
  Sync();
  // Show runs on a thread of its own, because a card that drew again would block in it and this
  // thread must stay free to end the grab.
  std::future<void> again =
      std::async(std::launch::async, [&] { card.Show(kRequest, kAllowDeny, std::nullopt, false, 0); });
  const bool returned = again.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // The grab ends before get, whatever the wait found: a Show still blocked on the server could
  // otherwise never return, and get would hang with it.
  xcb_ungrab_server(c_);
  Sync();
  again.get();
  EXPECT_TRUE(returned) << "it drew again";
  EXPECT_EQ(card.WindowId(), shown);
  EXPECT_TRUE(ShowsItsFill(card));
}

TEST_F(MarkupCardWindowTest, HidingClosesTheWindowAndTheNextShowOpensOne) {
  MarkupCardWindow card = Card();
  card.Show(kRequest, kAllowDeny, std::nullopt, false, 0);
  const std::uintptr_t first = *card.WindowId();
  card.Hide();
  EXPECT_EQ(card.WindowId(), std::nullopt);
  // Asking for a destroyed window's attributes is an error in X, which leaves the reply null. The
  // id was kept from before Hide, since the card has none afterwards.
  Reply gone(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, static_cast<xcb_window_t>(first)),
                                             nullptr));
  EXPECT_FALSE(gone) << "the window is destroyed";
  card.Show(kRequest, kAllowDeny, std::nullopt, false, 0);
  ASSERT_NE(card.WindowId(), std::nullopt);
  EXPECT_TRUE(ShowsItsFill(card));
}

TEST_F(MarkupCardWindowTest, FailuresNameWhatFailed) {
  MarkupCardWindow card = Card();
  EXPECT_THROW(
      {
        try {
          // The area begins at x = 1280, just past the right edge of the 1280 pixel wide screen,
          // so no display contains it. The inner catch checks the message and throws again so that
          // EXPECT_THROW still sees the type.
          card.Show(kRequest, kAllowDeny, ScreenArea{1280, 0, 800, 600}, false, 0);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "Could not find the shared display for the Markup card");
          throw;
        }
      },
      std::runtime_error);
  // No server listens on this display. The variable holds until the test ends, so the card that
  // can be reached comes first.
  const testing::ScopedEnvironment noDisplay({{"DISPLAY", ":65000"}});
  MarkupCardWindow unreachable = Card();
  try {
    unreachable.Show(kRequest, kAllowDeny, std::nullopt, false, 0);
    ADD_FAILURE() << "it showed";
  } catch (const std::runtime_error& error) {
    // rfind from position 0 matches only at the start. What follows the colon is the reason for
    // the failure and is left open.
    EXPECT_EQ(std::string(error.what()).rfind("Connecting to the display for the Markup card failed: ", 0), 0u)
        << error.what();
  }
}

TEST_F(MarkupCardWindowTest, TheMonitorOfATargetIsTheOneNearestItsCentre) {
  testing::TestDesktop desktop;
  const xcb_window_t window = desktop.Make(200, 100, true, 0, 900, 500);
  desktop.Map(window);
  desktop.Sync();
  const ScreenArea screen{0, 0, 1280, 720};
  EXPECT_EQ(MarkupCardWindow::MonitorOf(window, ScreenTarget{.Name = "Notes"}), screen);
  // With no window to go by, the target's own rectangle counts. Its centre, x = 3005, is far
  // outside the screen, and the nearest monitor is still found.
  EXPECT_EQ(MarkupCardWindow::MonitorOf(0, ScreenTarget{.Name = "Screen", .Monitor = "screen", .X = 3000, .Width = 10,
                                                        .Height = 10}),
            screen);
  // Sync makes sure the server has dropped the window before it is asked for again; a window that
  // is gone has no monitor, not the nearest one.
  desktop.Destroy(window);
  desktop.Sync();
  EXPECT_EQ(MarkupCardWindow::MonitorOf(window, ScreenTarget{.Name = "Notes"}), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
