// Choosing a part of the screen with the set of Screen Ink windows on a private X server of two
// monitors, without and with a compositor: clicks, drags, Enter and Escape through XTest, and
// the pictures the choices give read against the screen.
#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"
#include "Pelmorant.App/ink/ScreenInkSet.h"
#include "model/ink/ScreenInk.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using testing::InkDesktop;

// What the set raised and how many frames its windows showed.
struct ChoiceReports : testing::WindowReports {
  // These fields are written in callbacks and read by the test, so both sides hold the inherited
  // Mutex.
  std::vector<ScreenGrab> Grabs;
  int Cancelled = 0;
  // Counts the frames of all windows together, so one redraw on both monitors adds two.
  std::int64_t Shown = 0;
};

// The parameter says whether a compositor runs, so each test runs once without and once with one.
// Actions go in through desktop_, the set's callbacks record their outcome in reports_, and the
// tests wait on that record.
class ScreenInkChoosingTest : public ::testing::TestWithParam<bool> {
 protected:
  ScreenInkChoosingTest() : desktop_(GetParam()) {
    auto services = ScreenInkSet::OnDesktop(
        [this](const std::string& line) { reports_.Add(&ChoiceReports::Log, line); },
        [] {
          std::vector<ScreenInkSet::Rect> rects;
          for (const ScreenArea& a : testing::InkMonitors()) rects.push_back({a.X, a.Y, a.Width, a.Height});
          return rects;
        },
        [this](std::int64_t) {
          {
            std::lock_guard lock(reports_.Mutex);
            ++reports_.Shown;
          }
          // Notified after the lock is released, so that a woken waiter can take the mutex at
          // once.
          reports_.Changed.notify_all();
        });
    set_ = ScreenInkSet::Open({}, std::move(services));
    set_->Grabbed.Subscribe([this](const ScreenGrab& grab) {
      {
        std::lock_guard lock(reports_.Mutex);
        reports_.Grabs.push_back(grab);
      }
      reports_.Changed.notify_all();
    });
    set_->ChoosingCancelled.Subscribe([this] {
      {
        std::lock_guard lock(reports_.Mutex);
        ++reports_.Cancelled;
      }
      reports_.Changed.notify_all();
    });
  }
  ~ScreenInkChoosingTest() override {
    // The callbacks capture this fixture, so the set is shut down before the log is read and
    // before the members go.
    set_->Dispose();
    // What the windows logged tells a failure's story.
    if (HasFailure()) {
      std::lock_guard lock(reports_.Mutex);
      for (const std::string& line : reports_.Log) std::cerr << "log: " << line << "\n";
    }
  }

  std::int64_t ShownNow() {
    std::lock_guard lock(reports_.Mutex);
    return reports_.Shown;
  }
  // Runs the command and waits until `windows` windows showed a frame for it.
  void Run(ScreenInkCommand command, int windows = 2) {
    // The count is taken before the command, so a frame shown before the wait begins still counts.
    // The default of two windows stands for one on each monitor.
    const std::int64_t before = ShownNow();
    set_->Command(command);
    ASSERT_TRUE(reports_.WaitUntil([&] { return reports_.Shown >= before + windows; }));
  }
  // Presses the left button at (x, y) and waits until the window drew the press.
  void PressAt(int x, int y) {
    // Counted before the press, for the same reason as in Run.
    const std::int64_t before = ShownNow();
    desktop_.MoveTo(x, y);
    desktop_.Button(1, true);
    ASSERT_TRUE(reports_.WaitUntil([&] { return reports_.Shown > before; }));
  }
  ScreenGrab WaitGrab() {
    // A timeout is recorded but does not stop the test, because ASSERT cannot be used in a
    // function that returns a value; an empty grab is returned instead. Otherwise the oldest grab
    // is removed, so a second call waits for the next one.
    EXPECT_TRUE(reports_.WaitUntil([&] { return !reports_.Grabs.empty(); }));
    std::lock_guard lock(reports_.Mutex);
    if (reports_.Grabs.empty()) return {};
    ScreenGrab grab = reports_.Grabs.front();
    reports_.Grabs.erase(reports_.Grabs.begin());
    return grab;
  }
  bool WaitCancelled() {
    // The count is not reset, so this holds from the first cancel on. A test that expects a second
    // cancel has to compare the count itself.
    return reports_.WaitUntil([&] { return reports_.Cancelled > 0; });
  }
  // Blue, green, red of one pixel of the screen.
  std::array<int, 3> ScreenAt(int x, int y) {
    // Reading from the root window gives what the monitor shows there, with the windows above
    // included. The reply is allocated by xcb and must be freed, and the pixel pointer points into
    // it, so the bytes are copied out first.
    auto* image = xcb_get_image_reply(desktop_.Connection(),
                                      xcb_get_image(desktop_.Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, desktop_.Root(),
                                                    std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
                                      nullptr);
    const std::uint8_t* p = xcb_get_image_data(image);
    const std::array<int, 3> bgr{p[0], p[1], p[2]};
    std::free(image);
    return bgr;
  }
  // Whether a Screen Ink picture window shows at x.
  bool InkShownAt(int x) {
    for (const InkDesktop::Shown& window : desktop_.Mapped()) {
      // Input-only windows cannot show anything, so they do not count even when their class
      // matches.
      if (window.InputOnly || window.Class.rfind("Pelmorant.ScreenInk.", 0) != 0) continue;
      const InkDesktop::Geometry g = desktop_.GeometryOf(window.Id);
      // The right edge is excluded: x 1920 belongs to the second monitor's window, not to the
      // first one's.
      if (g.X <= x && x < g.X + g.Width) return true;
    }
    return false;
  }
  // Draws a stroke of the pen across (300..600, 300) on the first monitor.
  void DrawStroke() {
    Run(ScreenInkCommand::Draw);
    const std::int64_t before = ShownNow();
    desktop_.Drag({{300, 300}, {450, 300}, {600, 300}});
    ASSERT_TRUE(reports_.WaitUntil([&] { return reports_.Shown >= before + 4; }));
  }

  // The order matters: the server must run before desktop_ connects to it. In destruction the set
  // goes first and the server last.
  testing::PrivateXServer server_{testing::kInkScreenWidth, testing::kInkScreenHeight};
  InkDesktop desktop_;
  ChoiceReports reports_;
  std::shared_ptr<ScreenInkSet> set_;
};

// Every alpha byte of a picture is 255.
bool Opaque(const ScreenGrab& grab) {
  // Pixels are four bytes in the order blue, green, red, alpha, so the alphas are bytes 3, 7, 11
  // and so on.
  for (std::size_t i = 3; i < grab.Pixels->size(); i += 4)
    if ((*grab.Pixels)[i] != 255) return false;
  return true;
}

std::array<int, 3> GrabAt(const ScreenGrab& grab, int x, int y) {
  // Rows follow each other without padding: in a picture 1920 wide, (450, 300) starts at byte (300
  // * 1920 + 450) * 4 = 2305800.
  const std::uint8_t* p = grab.Pixels->data() + (std::size_t(y) * grab.Width + x) * 4;
  return {p[0], p[1], p[2]};
}

// Compares three channels and allows each to be off by up to 3, which absorbs the rounding of
// blended colours.
MATCHER_P(Near, expected, "") {
  for (int c = 0; c < 3; ++c)
    if (std::abs(arg[c] - expected[c]) > 3) return false;
  return true;
}

// The colour of the test window that lies beneath everything, so it stands for a spot with neither
// ink nor dim.
const std::array<int, 3> kGrey{0x80, 0x80, 0x80};

std::array<int, 3> PenColour() {
  const std::uint32_t argb = ScreenInk::Argb(ScreenInkSettings{}.PenColor);
  // Turned round to blue, green, red, to match what GrabAt and ScreenAt return.
  return {int(argb & 0xFF), int((argb >> 8) & 0xFF), int((argb >> 16) & 0xFF)};
}

TEST_P(ScreenInkChoosingTest, ASnapshotClickIsTheWholeMonitorWithTheInkAndWithoutTheDim) {
  DrawStroke();
  desktop_.MoveTo(500, 500);
  Run(ScreenInkCommand::Snapshot);
  EXPECT_TRUE(set_->Choosing());
  // A press and release on one spot means the whole monitor for a snapshot, hence the size of 1920
  // by 1080 and the centre (960, 540) rather than the clicked point.
  desktop_.Click(500, 500);
  const ScreenGrab grab = WaitGrab();
  EXPECT_EQ(grab.Width, 1920);
  EXPECT_EQ(grab.Height, 1080);
  EXPECT_EQ(grab.CenterX, 960);
  EXPECT_EQ(grab.CenterY, 540);
  EXPECT_TRUE(grab.Snapshot);
  EXPECT_FALSE(grab.Part);
  ASSERT_EQ(grab.Pixels->size(), std::size_t(1920) * 1080 * 4);
  EXPECT_TRUE(Opaque(grab));
  EXPECT_THAT(GrabAt(grab, 450, 300), Near(PenColour())) << "Screen Ink's drawing";
  // This spot is off the stroke. Had the dim been caught in the picture, it would read about 0x53
  // instead of 0x80.
  EXPECT_THAT(GrabAt(grab, 450, 600), Near(kGrey)) << "not dimmed";
  EXPECT_FALSE(set_->Choosing());
}

TEST_P(ScreenInkChoosingTest, TheDimmedViewShowsTheDraggedPartUndimmed) {
  desktop_.MoveTo(100, 100);
  Run(ScreenInkCommand::CaptureText);
  PressAt(100, 100);
  const std::int64_t before = ShownNow();
  desktop_.MoveTo(500, 400);
  ASSERT_TRUE(reports_.WaitUntil([&] { return reports_.Shown > before; }));
  desktop_.Sync();
  // The server shows a window's picture once it handled its map, a compositor at its next frame.
  const auto settled = [&] {
    // Grey 0x80 is 128, and 65 % of that is 83, or 0x53. The points lie outside the drag on the
    // first monitor, on the second monitor, and on the left edge of the dragged part, where the
    // outline is white.
    return std::abs(ScreenAt(900, 800)[0] - 0x53) <= 3 && std::abs(ScreenAt(2500, 500)[0] - 0x53) <= 3 &&
           std::abs(ScreenAt(100, 250)[0] - 0xFF) <= 3;
  };
  // Looks again for about two seconds at most and does not fail by itself; the checks below report
  // what is still wrong.
  for (int i = 0; i < 200 && !settled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_THAT(ScreenAt(900, 800), Near(std::array<int, 3>{0x53, 0x53, 0x53})) << "grey at 65 %";
  EXPECT_THAT(ScreenAt(2500, 500), Near(std::array<int, 3>{0x53, 0x53, 0x53})) << "the other monitor dims too";
  EXPECT_THAT(ScreenAt(300, 250), Near(kGrey)) << "the chosen part";
  EXPECT_THAT(ScreenAt(100, 250), Near(std::array<int, 3>{0xFF, 0xFF, 0xFF})) << "its white outline";
  if (std::getenv("PELMORANT_TEST_PICTURES") != nullptr) {
    std::vector<std::uint8_t> screen = desktop_.PixelsOf(desktop_.Root());
    // The fourth byte of a root window pixel is not a meaningful alpha. Set to 255, it keeps
    // SaveInkPicture from mixing grey into the colours.
    for (std::size_t i = 3; i < screen.size(); i += 4) screen[i] = 255;
    testing::SaveInkPicture(GetParam() ? "screen-ink-choosing-composited" : "screen-ink-choosing", screen,
                            testing::kInkScreenWidth, testing::kInkScreenHeight);
  }
  desktop_.Button(1, false);
  const ScreenGrab grab = WaitGrab();
  // The part runs from (100, 100) to (500, 400), so it is 400 by 300 around (300, 250).
  EXPECT_EQ(grab.Width, 400);
  EXPECT_EQ(grab.Height, 300);
  EXPECT_EQ(grab.CenterX, 300);
  EXPECT_EQ(grab.CenterY, 250);
  EXPECT_FALSE(grab.Snapshot);
  EXPECT_TRUE(Opaque(grab));
  EXPECT_THAT(GrabAt(grab, 200, 150), Near(kGrey)) << "no dim in the picture";
}

TEST_P(ScreenInkChoosingTest, ATextPictureHoldsWhatLiesBeneathScreenInk) {
  DrawStroke();
  desktop_.MoveTo(200, 200);
  Run(ScreenInkCommand::CaptureText);
  PressAt(200, 200);
  desktop_.MoveTo(700, 400);
  desktop_.Button(1, false);
  // The drag begins at (200, 200), so picture pixel (250, 100) is screen (450, 300), on the
  // stroke, and (250, 150) is screen (450, 350), below it.
  const ScreenGrab grab = WaitGrab();
  EXPECT_EQ(grab.Width, 500);
  EXPECT_EQ(grab.Height, 200);
  // With a compositor the windows hide for the picture; without one it is cut from the monitor
  // as it showed when the choice began, ink and all.
  EXPECT_THAT(GrabAt(grab, 250, 100), Near(GetParam() ? kGrey : PenColour()));
  EXPECT_THAT(GrabAt(grab, 250, 150), Near(kGrey));
}

TEST_P(ScreenInkChoosingTest, EnterTakesTheMonitorUnderThePointerButNotWhileTheButtonIsHeld) {
  // The keys come from an X client of their own, apart from the connection that moves the pointer.
  testing::X11Client keys;
  desktop_.MoveTo(2500, 500);
  Run(ScreenInkCommand::Snapshot);
  keys.Type({XK_Return});
  keys.Sync();
  ScreenGrab grab = WaitGrab();
  EXPECT_EQ(grab.Width, 1920);
  // The pointer is on the second monitor, whose centre is 1920 + 960 = 2880.
  EXPECT_EQ(grab.CenterX, 2880);
  EXPECT_TRUE(grab.Snapshot);
  EXPECT_TRUE(Opaque(grab));
  // The set ends the first monitor's dim at once.
  for (int i = 0; i < 500 && InkShownAt(100); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(InkShownAt(100));

  desktop_.MoveTo(2100, 100);
  Run(ScreenInkCommand::Snapshot);
  PressAt(2100, 100);
  keys.Type({XK_Return});
  // Makes sure the server has taken the Enter while the button is still down, before the drag goes
  // on.
  keys.Sync();
  desktop_.MoveTo(2300, 300);
  desktop_.Button(1, false);
  grab = WaitGrab();
  EXPECT_EQ(grab.Width, 200) << "the drag, not Enter's whole monitor";
  EXPECT_EQ(grab.CenterX, 2200);
  EXPECT_EQ(grab.CenterY, 200);
}

TEST_P(ScreenInkChoosingTest, ChoosingAPartNeedsSixtyFourPixelsAndGivesVirtualScreenPixels) {
  desktop_.MoveTo(100, 100);
  Run(ScreenInkCommand::ChoosePart);
  PressAt(100, 100);
  // 163 - 100 leaves a width of 63, one too few, and the height of 200 does not make up for it.
  desktop_.MoveTo(163, 300);
  desktop_.Button(1, false);
  EXPECT_TRUE(WaitCancelled()) << "63 x 200";

  Run(ScreenInkCommand::ChoosePart);
  PressAt(2000, 100);
  // Exactly 64 by 64, the smallest part that is accepted.
  desktop_.MoveTo(2064, 164);
  desktop_.Button(1, false);
  const ScreenGrab part = WaitGrab();
  EXPECT_TRUE(part.Part);
  // A chosen part reports only where it lies; no picture comes with it. Left is 2000, counted from
  // the left of the whole screen, and not 80 from the edge of the second monitor.
  EXPECT_TRUE(part.Pixels->empty());
  EXPECT_EQ(part.Left, 2000);
  EXPECT_EQ(part.Top, 100);
  EXPECT_EQ(part.Width, 64);
  EXPECT_EQ(part.Height, 64);
  EXPECT_EQ(part.CenterX, 2032);
  EXPECT_EQ(part.CenterY, 132);
}

TEST_P(ScreenInkChoosingTest, ADragPastTheMonitorsEdgeStopsThere) {
  Run(ScreenInkCommand::CaptureText);
  PressAt(1800, 900);
  desktop_.MoveTo(2100, 1000);
  desktop_.Button(1, false);
  const ScreenGrab grab = WaitGrab();
  // The first monitor ends at x 1920, so the drag from 1800 to 2100 is cut to 120 pixels, with its
  // centre at 1860.
  EXPECT_EQ(grab.Width, 120);
  EXPECT_EQ(grab.Height, 100);
  EXPECT_EQ(grab.CenterX, 1860);
}

TEST_P(ScreenInkChoosingTest, AClickOrEscapeCancelsAndTheTapStillReachesTheFocusedWindow) {
  desktop_.MoveTo(500, 500);
  Run(ScreenInkCommand::CaptureText);
  desktop_.Click(500, 500);
  ASSERT_TRUE(WaitCancelled()) << "a click chooses nothing for a text picture";

  // Gives the window below the focus, so that a key that gets past Screen Ink arrives on this
  // connection.
  xcb_set_input_focus(desktop_.Connection(), XCB_INPUT_FOCUS_PARENT, desktop_.Below(), XCB_CURRENT_TIME);
  desktop_.Sync();
  // Called only to empty the event queue, so that the loop further down sees just what came after
  // this point.
  desktop_.BelowWasClicked();
  Run(ScreenInkCommand::Snapshot);
  {
    testing::X11Client keys;
    // Pressed and released at once, well within the 50 ms between two looks at the key.
    keys.Type({XK_Escape});
  }
  // Two, because the click above already cancelled once.
  ASSERT_TRUE(reports_.WaitUntil([&] { return reports_.Cancelled == 2; }));
  desktop_.Sync();
  bool typed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(desktop_.Connection())) {
    // Focus changes arrive here too, so the loop looks through the whole queue. The mask takes off
    // the bit that marks events sent by another client.
    typed |= (event->response_type & 0x7F) == XCB_KEY_PRESS;
    std::free(event);
  }
  EXPECT_TRUE(typed) << "the focused window still got the key";
  EXPECT_FALSE(set_->Choosing());
}

TEST_P(ScreenInkChoosingTest, TheTestChoiceTakesThePartAroundThePointer) {
  desktop_.MoveTo(1000, 500);
  set_->ChooseAroundPointerForTest(400, 300);
  const ScreenGrab grab = WaitGrab();
  EXPECT_EQ(grab.Width, 400);
  EXPECT_EQ(grab.Height, 300);
  EXPECT_EQ(grab.CenterX, 1000);
  EXPECT_EQ(grab.CenterY, 500);
  EXPECT_FALSE(grab.Snapshot);
  EXPECT_TRUE(Opaque(grab));
  // The part starts at (800, 350), so this pixel is screen (810, 360).
  EXPECT_THAT(GrabAt(grab, 10, 10), Near(kGrey));
}

// Bool gives false and then true, which the fixture passes on to InkDesktop as whether to start a
// compositor.
INSTANTIATE_TEST_SUITE_P(WithoutAndWithACompositor, ScreenInkChoosingTest, ::testing::Bool());

}  // namespace
}  // namespace pelmorant
