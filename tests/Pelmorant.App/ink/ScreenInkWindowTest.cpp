// A Screen Ink window on a private X server of two monitors: where it shows, what it draws
// (read back from the server), which clicks it takes and which pass to the window below, the
// wheel, typing, the guests' mirror, display changes and failures; the input tests run without
// and with a compositor.
#include "Pelmorant.App/ink/ScreenInkWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using testing::InkDesktop;
using testing::InkReports;

// X keysyms: the left Alt, Backspace and Escape keys.
constexpr xcb_keysym_t kInkAltKey = 0xffe9, kInkBackSpace = 0xff08, kInkEscape = 0xff1b;
// Latin-1 keysyms equal their code point, as 0x00e9 for U+00E9. Characters beyond Latin-1 add
// 0x01000000, so U+1F600 becomes 0x0101f600.
constexpr xcb_keysym_t kInkEAcute = 0x00e9, kInkGrinning = 0x0101f600, kInkLetterA = 0x0061;

// The number of pixels a window's shape of that kind covers.
std::int64_t ShapeArea(const std::vector<xcb_rectangle_t>& rectangles) {
  // The plain sum is the covered area as long as the rectangles do not overlap; no rectangles give
  // 0. The sum is 64 bits wide.
  return std::accumulate(rectangles.begin(), rectangles.end(), std::int64_t{0},
                         [](std::int64_t sum, const xcb_rectangle_t& r) { return sum + std::int64_t{r.width} * r.height; });
}

// The fixture's parameter says whether the desktop has a compositor. The test thread plays the
// user through desktop_, while the window works on its own thread and answers through reports_.
// The tests therefore wait for a log line, an event or a frame count before they look at the
// screen.
class ScreenInkWindowTest : public ::testing::TestWithParam<bool> {
 protected:
  ScreenInkWindowTest() : desktop_(GetParam()) {}
  // The main window and the present panel are static state of the class, so a value left behind
  // would cut holes into the next test's ink. The window goes before the members its callbacks
  // use.
  ~ScreenInkWindowTest() override {
    ScreenInkWindow::SetMainWindow(std::nullopt);
    ScreenInkWindow::SetPresentPanel(std::nullopt);
    ink_.reset();
  }

  // The window asks for the monitors through a lambda that reads monitors_ on each call. A test
  // that replaces monitors_ does so before Open and afterwards changes only the atomic values its
  // function reads.
  void Open(std::int32_t centreX = 960, std::int32_t centreY = 540, ScreenInkSettings settings = {}) {
    ink_ = testing::OpenInk(reports_, centreX, centreY, settings, [this] { return monitors_(); },
                            [this](std::int64_t) {
                              // Thrown from the window's frame callback, which makes the frame
                              // itself fail once failing_ is set.
                              if (failing_) throw std::runtime_error("the frame broke");
                            });
  }
  // Runs the command and waits until its mode is reported.
  void Run(ScreenInkCommand command, const std::string& logged) {
    // Events must be empty on entry, since an older event would end the second wait early. The
    // events are taken at the end, so that a test sees just those its own later steps cause.
    ink_->Command(command);
    ASSERT_TRUE(reports_.WaitLogged(logged)) << logged;
    // Its mode is raised after the log line.
    ASSERT_TRUE(reports_.WaitUntil([&] { return !reports_.Events.empty(); }));
    reports_.TakeEvents();
  }
  // Waits for `count` more frames after the last one seen.
  void WaitFramesAfter(std::int64_t before, std::int64_t count) { ASSERT_TRUE(reports_.WaitFrames(before + count)); }
  // Throws when no ink window is mapped, so call it only while something shows.
  std::vector<std::uint8_t> Picture() { return desktop_.PixelsOf(desktop_.Ink().value()); }
  // The coordinates count from the window's corner, not the screen's: on the second monitor,
  // screen x 2020 is 100 here. Each call reads the whole picture back.
  int Alpha(int x, int y) { return testing::AlphaAt(Picture(), testing::kInkMonitorWidth, x, y); }
  // Draws along the path and waits until its end is drawn.
  void DrawPath(const std::vector<std::pair<int, int>>& path, std::uint8_t button = 1) {
    // Taken before the drag, so that frames drawn while it runs are counted. A left drag over
    // three points waits for four frames: three points and the end. With another button one frame
    // is enough, because moves that erase nothing need not draw.
    const std::int64_t before = reports_.FramesNow();
    desktop_.Drag(path, button);
    // A press, the moves and the end of the stroke each draw a frame.
    WaitFramesAfter(before, button == 1 ? std::int64_t(path.size()) + 1 : 1);
  }

  // Declared first: members are built in this order and destroyed in reverse, so the server is up
  // before desktop_ connects and outlives everything that talks to it.
  testing::PrivateXServer server_{testing::kInkScreenWidth, testing::kInkScreenHeight};
  InkDesktop desktop_;
  InkReports reports_;
  std::function<std::vector<ScreenArea>()> monitors_ = testing::InkMonitors;
  // Atomic because the test sets it while the window is running.
  std::atomic<bool> failing_{false};
  // What the window's thread may still reach until the window is gone.
  std::vector<std::string> sent_;
  std::atomic<bool> throwing_{false};
  std::atomic<int> firstMonitorWidth_{1920};
  // Declared last, so that it is destroyed before anything its callbacks refer to.
  std::unique_ptr<ScreenInkWindow> ink_;
};

TEST_P(ScreenInkWindowTest, DrawsThePathAndADotWhileOtherClicksReachTheWindowBelow) {
  Open();
  EXPECT_EQ(desktop_.Ink(), std::nullopt) << "unmapped while it shows nothing";
  Run(ScreenInkCommand::Draw, "Screen Ink: Draw, now Draw, 1920x1080 at (0, 0), redrawn in ");
  EXPECT_TRUE(reports_.WaitLogged("Screen Ink: Draw, now Draw, 1920x1080 at (0, 0), redrawn in "));
  {
    // The window's thread appends to the log, so reading it directly needs the lock.
    std::lock_guard lock(reports_.Mutex);
    EXPECT_NE(reports_.Log.back().find(", catching clicks (alpha 1 where it catches)."), std::string::npos)
        << reports_.Log.back();
  }
  const xcb_window_t window = desktop_.Ink().value();
  EXPECT_EQ(desktop_.GeometryOf(window), (InkDesktop::Geometry{0, 0, 1920, 1080}));
  // Mapped lists the windows from the bottom up: the last is the catcher, which takes the pointer,
  // and the one before it is the picture. Both carry the same class name.
  const auto mapped = desktop_.Mapped();
  EXPECT_EQ(mapped.back().Class, mapped[mapped.size() - 2].Class) << "the catcher over the picture";
  EXPECT_EQ(mapped[mapped.size() - 2].Id, window) << "both above the window below";

  // Reading the answer also resets it, so this drops clicks made before. The later checks rely on
  // the same: a true answer does not linger into the next question.
  desktop_.BelowWasClicked();
  DrawPath({{100, 100}, {300, 100}, {300, 300}});
  const std::int64_t before = reports_.FramesNow();
  // A click without movement draws two frames, one for its press and one for its end.
  desktop_.Click(600, 600);
  WaitFramesAfter(before, 2);
  EXPECT_FALSE(desktop_.BelowWasClicked());
  std::vector<std::uint8_t> picture = Picture();
  const auto at = [&](int x, int y) { return testing::AlphaAt(picture, 1920, x, y); };
  EXPECT_EQ(at(200, 100), 255) << "along the path";
  EXPECT_EQ(at(300, 200), 255);
  // The nearly invisible background (not shown at all without a compositor).
  const int background = GetParam() ? 1 : 0;
  // (200, 200) is 100 pixels away from both legs of the path, so nothing but the background can be
  // there.
  EXPECT_EQ(at(200, 200), background);
  EXPECT_EQ(at(600, 600), 255) << "a dot";
  EXPECT_EQ(at(600, 610), background) << "of the pen's width";
  testing::SaveInkPicture(GetParam() ? "screen-ink-draw-composited" : "screen-ink-draw", picture, 1920, 1080);

  // Without a compositor only the painted pixels show; with one the whole picture, blended.
  std::int64_t painted = 0;
  // Alpha is the fourth byte of each pixel. Counting values above 1 leaves out the background's 1.
  for (std::size_t i = 3; i < picture.size(); i += 4) painted += picture[i] > 1;
  const std::int64_t shown = ShapeArea(desktop_.Shape(window, XCB_SHAPE_SK_BOUNDING));
  EXPECT_EQ(shown, GetParam() ? 1920 * 1080 : painted);
  // With an empty input shape the clicks go to the catcher above, or to what lies below where the
  // catcher has a hole.
  EXPECT_EQ(ShapeArea(desktop_.Shape(window, XCB_SHAPE_SK_INPUT)), 0) << "the picture never takes the pointer";

  // The panel's strip outside the work area.
  desktop_.Click(500, 1060);
  EXPECT_TRUE(desktop_.BelowWasClicked());
  // The present panel of the main window in front: from its client area's origin (1000, 130).
  ScreenInkWindow::SetMainWindow(ScreenInkMainWindow{{1000, 100, 600, 400}, 1000, 130, 1, true, false, true});
  ScreenInkWindow::SetPresentPanel(InkRect{10, 10, 200, 100});
  // The window finds the new hole within its 50 ms look and draws it cut out.
  WaitFramesAfter(reports_.FramesNow(), 1);
  // (1100, 190) is (90, 60) from the client area's origin, inside the panel's rectangle.
  desktop_.Click(1100, 190);
  EXPECT_TRUE(desktop_.BelowWasClicked()) << "through the present panel";
  // 0 and not the background's 1: even the nearly invisible layer is cut out there.
  EXPECT_EQ(Alpha(1100, 190), 0);
  // (1300, 450) is (300, 320) from the client area's origin: inside the main window but outside
  // its present panel.
  DrawPath({{1300, 450}, {1320, 450}});
  EXPECT_FALSE(desktop_.BelowWasClicked()) << "the rest of the main window is drawn on";
}

// Holding turns drawing on without a command. Once it is released, the window stays mapped for the
// fading stroke but must take no click, not even on the stroke.
TEST_P(ScreenInkWindowTest, OffWithAFadingStrokeEveryClickReachesTheWindowBelow) {
  // The centre (2880, 540) picks the second monitor. Thirty seconds of fading keep the stroke
  // visible for the rest of the test.
  Open(2880, 540, ScreenInkSettings{.FadeSeconds = 30});
  ink_->SetHolding(true);
  WaitFramesAfter(0, 1);
  EXPECT_EQ(desktop_.GeometryOf(desktop_.Ink().value()), (InkDesktop::Geometry{1920, 0, 1920, 1080}));
  DrawPath({{2000, 300}, {2200, 300}});
  const std::int64_t before = reports_.FramesNow();
  ink_->SetHolding(false);
  WaitFramesAfter(before, 1);
  ASSERT_TRUE(desktop_.Ink()) << "the fading stroke still shows";
  // Window x 100 is screen x 2020, on the stroke from 2000 to 2200.
  EXPECT_EQ(Alpha(100, 300), 255);
  EXPECT_EQ(Alpha(500, 500), 0) << "no background without a tool";
  desktop_.BelowWasClicked();
  // One point on the stroke, one on an empty spot and one near the bottom edge.
  for (const auto& [x, y] : {std::pair{2100, 300}, {2500, 600}, {3000, 1060}}) {
    desktop_.Click(x, y);
    EXPECT_TRUE(desktop_.BelowWasClicked()) << x << ", " << y;
  }
}

TEST_P(ScreenInkWindowTest, ARightDragErasesWithinTenPixelsAndARightClickOnNothingDrawsNothing) {
  Open();
  Run(ScreenInkCommand::Draw, "Screen Ink: Draw, now Draw");
  DrawPath({{100, 500}, {400, 500}});
  // The pen is 4 pixels wide: its edge is 11 pixels away at the closest.
  DrawPath({{250, 530}, {250, 513}}, 3);
  EXPECT_EQ(Alpha(150, 500), 255);
  const std::int64_t before = reports_.FramesNow();
  // The stroke runs along y 500 and its edge is at 502. Ending at 511 comes within 9 pixels of it,
  // where the drag before stopped 11 away.
  desktop_.Drag({{250, 530}, {250, 511}}, 3);
  WaitFramesAfter(before, 2);  // the erase and the end of erasing
  // (150, 500) is 100 pixels left of the drag, so the whole stroke went and not just the touched
  // part. The limit of 1 allows for the background with a compositor.
  EXPECT_LE(Alpha(150, 500), 1) << "erased";

  // Input is handled in order, so once the dot's two frames are there the right click has been
  // dealt with. A total of exactly two more frames then shows that it drew none.
  const std::int64_t quiet = reports_.FramesNow();
  desktop_.Click(800, 800, 3);
  desktop_.Click(900, 900);  // a dot: its press and its end, after the right click's handling
  WaitFramesAfter(quiet, 2);
  EXPECT_EQ(reports_.FramesNow(), quiet + 2) << "the right click drew nothing";
}

// A wheel step with Alt held must change the colour and also tap a key that has no meaning, so
// that programs do not take the later Alt release for a lone tap of Alt.
TEST_P(ScreenInkWindowTest, AltWheelStepsTheColourAndMasksTheAltRelease) {
  testing::X11Client keys;
  testing::KeyRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  Open();
  ink_->SetWheels(HotkeySettings());  // the colour wheel on Alt, the size wheel on Ctrl
  Run(ScreenInkCommand::Draw, "Screen Ink: Draw, now Draw");
  reports_.TakeEvents();
  keys.Press(kInkAltKey);
  keys.Sync();
  // Button 4 is a wheel step up in X.
  desktop_.Click(500, 500, 4);
  ASSERT_TRUE(reports_.WaitUntil([&] { return !reports_.Events.empty(); }));
  EXPECT_EQ(reports_.TakeEvents(), std::vector<std::string>{"Wheeled 0 1"});
  const xcb_keycode_t masking = keys.Keyboard().UnusedKeycode().value();
  // Alt is still down here, so the masking key came before its release. Exactly one entry of the
  // other kind means one tap for one wheel step.
  const auto seen = recorder.WaitUntil([&](const std::vector<testing::SeenKey>& k) {
    return testing::KeyRecorder::Count(k, {false, masking}) > 0;
  });
  EXPECT_EQ(testing::KeyRecorder::Count(seen, {true, masking}), 1u);
  keys.Release(kInkAltKey);
}

TEST_P(ScreenInkWindowTest, TypedKeysWriteTheTextAndTheFocusGoesBack) {
  testing::X11Client keys;
  // The Q and W keys type characters the test keyboard lacks.
  const xcb_keycode_t q = keys.Keycode('q'), w = keys.Keycode('w');
  // Two keysyms for each key, without and with Shift, both the same, so that the character does
  // not depend on Shift.
  const xcb_keysym_t eAcute[] = {kInkEAcute, kInkEAcute}, grinning[] = {kInkGrinning, kInkGrinning};
  xcb_change_keyboard_mapping(desktop_.Connection(), 1, q, 2, eAcute);
  xcb_change_keyboard_mapping(desktop_.Connection(), 1, w, 2, grinning);
  xcb_set_input_focus(desktop_.Connection(), XCB_INPUT_FOCUS_PARENT, desktop_.Below(), XCB_CURRENT_TIME);
  const xcb_window_t below = desktop_.Below();
  // The property in which a window manager names the active window; the test sets it to match the
  // focus.
  desktop_.SetRootProperty("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32, 1, &below);
  Open();
  std::vector<std::string>& sent = sent_;
  // Messages are added under the reports' lock, since they arrive while the test is waiting.
  ink_->HostInkChanged().Subscribe([this](const std::vector<std::string>& messages) {
    std::lock_guard lock(reports_.Mutex);
    sent_.insert(sent_.end(), messages.begin(), messages.end());
  });
  ink_->MirrorHostInk(true);
  desktop_.MoveTo(400, 400);
  Run(ScreenInkCommand::WriteText, "Screen Ink: WriteText, now Draw");
  EXPECT_TRUE(ink_->WritesText());
  const auto focus = [&] {
    // xcb allocates the reply with malloc and leaves it to the caller to free.
    auto* reply = xcb_get_input_focus_reply(desktop_.Connection(), xcb_get_input_focus(desktop_.Connection()), nullptr);
    const xcb_window_t window = reply->focus;
    std::free(reply);
    return window;
  };
  EXPECT_NE(focus(), below);
  // Sent by keycode, since the Q and W keys no longer carry their letters.
  for (const xcb_keycode_t code : {q, w}) {
    xcb_test_fake_input(desktop_.Connection(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, desktop_.Root(), 0, 0, 0);
    xcb_test_fake_input(desktop_.Connection(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, desktop_.Root(), 0, 0, 0);
  }
  desktop_.Sync();
  keys.Type({kInkLetterA});
  keys.Type({kInkBackSpace});
  keys.Sync();
  // The guests get each state of the text; Backspace took the "a" back.
  ASSERT_TRUE(reports_.WaitUntil([&] {
    // Messages hold JSON escapes, so U+1F600 appears as the surrogate pair D83D DE00. The same
    // text is also sent before the "a" is typed; asking for five messages keeps the wait from
    // ending at that earlier state.
    return sent.size() >= 5 && sent.back().find(R"("v":"\u00E9\uD83D\uDE00",)") != std::string::npos;
  })) << ::testing::PrintToString(sent);
  keys.Type({kInkEscape});
  keys.Sync();
  ASSERT_TRUE(reports_.WaitUntil([&] { return !ink_->WritesText(); }));
  desktop_.Sync();
  EXPECT_EQ(focus(), below) << "the keyboard went back";

  // Another window taking the focus ends the text.
  ink_->Command(ScreenInkCommand::WriteText);  // drawing is on already: no new mode
  ASSERT_TRUE(reports_.WaitUntil([&] { return ink_->WritesText(); }));
  const std::int64_t before = reports_.FramesNow();
  xcb_set_input_focus(desktop_.Connection(), XCB_INPUT_FOCUS_PARENT, below, XCB_CURRENT_TIME);
  desktop_.Sync();
  WaitFramesAfter(before, 1);
  EXPECT_TRUE(reports_.WaitUntil([&] { return !ink_->WritesText(); }));
}

INSTANTIATE_TEST_SUITE_P(WithoutAndWithACompositor, ScreenInkWindowTest, ::testing::Bool());

// A suite of its own for behaviour that does not hang on a compositor: it keeps the fixture but is
// instantiated with false alone.
class ScreenInkWindowEventsTest : public ScreenInkWindowTest {};

TEST_P(ScreenInkWindowEventsTest, TheTestTextIsLoggedWithItsCaretAndPointer) {
  Open();
  ink_->WriteTestText("\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(reports_.WaitLogged("Screen Ink test: wrote \"\xC3\xA9\xF0\x9F\x98\x80\" at 32 px, caret ("));
  // Held to the end of the test, because `line` refers into the log.
  std::lock_guard lock(reports_.Mutex);
  // rfind with position 0 tests for a prefix. The wait above has already seen such a line, so the
  // search has a result to dereference.
  const std::string& line = *std::find_if(reports_.Log.begin(), reports_.Log.end(),
                                          [](const std::string& l) { return l.rfind("Screen Ink test:", 0) == 0; });
  EXPECT_NE(line.find(" px tall, pointer in the pen's colour."), std::string::npos) << line;
}

TEST_P(ScreenInkWindowEventsTest, EqualGuestTargetsResetTheMirrorOnceAndAThrowingHandlerStopsIt) {
  Open();
  std::vector<std::string>& sent = sent_;
  ink_->HostInkChanged().Subscribe([this](const std::vector<std::string>& messages) {
    if (throwing_) throw std::runtime_error("the relay is gone");
    std::lock_guard lock(reports_.Mutex);
    sent_.insert(sent_.end(), messages.begin(), messages.end());
  });
  ink_->MirrorHostInk(true);
  ink_->PlaceGuestTarget(InkRect{100, 100, 800, 600});
  ink_->PlaceGuestTarget(InkRect{100, 100, 800, 600});
  Run(ScreenInkCommand::Draw, "Screen Ink: Draw, now Draw");
  DrawPath({{200, 200}, {400, 300}});
  const auto clears = [&] {
    std::lock_guard lock(reports_.Mutex);
    return std::count_if(sent.begin(), sent.end(),
                         [](const std::string& m) { return m.find("\"clear\"") != std::string::npos; });
  };
  // A third "clear" would mean that the equal second target had reset the mirror again.
  EXPECT_EQ(clears(), 2) << "switched on, then the first target";
  // From here the handler throws. DrawPath still gets its frames, so the failure ends the sending
  // but not the drawing.
  throwing_ = true;
  DrawPath({{500, 200}, {600, 300}});
  EXPECT_TRUE(reports_.WaitLogged("Screen Ink: the Host's ink is no longer sent to Guests: "));
}

TEST_P(ScreenInkWindowEventsTest, ADisplayChangeWhileDrawingStopsAndClears) {
  monitors_ = [this] {
    return std::vector<ScreenArea>{{0, 0, firstMonitorWidth_.load(), 1080}, {1920, 0, 1920, 1080}};
  };
  Open();
  Run(ScreenInkCommand::Draw, "Screen Ink: Draw, now Draw");
  DrawPath({{200, 200}, {400, 300}});
  reports_.TakeEvents();
  // Set before the property changes, so that the window finds the new width when it asks for the
  // monitors again.
  firstMonitorWidth_ = 1600;
  // The desktop tells of a change: here through its work area.
  const std::uint32_t area[] = {0, 0, 3840, 1040};
  desktop_.SetRootProperty("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, 4, area);
  // The line still gives the size the window had before the change.
  EXPECT_TRUE(reports_.WaitLogged("Screen Ink: Stop, now Off, 1920x1080 at (0, 0)"));
  EXPECT_TRUE(reports_.WaitUntil([&] { return reports_.Events.size() >= 2; }));
  // The order matters: the mode goes to off first, then the stop is told.
  EXPECT_EQ(reports_.TakeEvents(), (std::vector<std::string>{"ModeChanged 0", "Stopped"}));
  desktop_.Sync();
  EXPECT_EQ(desktop_.Ink(), std::nullopt) << "cleared, nothing shows";
}

TEST_P(ScreenInkWindowEventsTest, AFailingFrameClosesTheWindowWithOneFailure) {
  Open();
  Run(ScreenInkCommand::Draw, "Screen Ink: Draw, now Draw");
  failing_ = true;
  // Two clicks give the failure a chance to be raised twice.
  desktop_.Click(300, 300);
  desktop_.Click(310, 300);
  EXPECT_TRUE(reports_.WaitLogged("Screen Ink failed and was closed: "));
  EXPECT_TRUE(reports_.WaitUntil([&] {
    return std::count(reports_.Events.begin(), reports_.Events.end(), "Failed") >= 1;
  }));
  // Closing after a failure must be harmless and must add no second "Failed".
  ink_->Close();
  EXPECT_TRUE(ink_->WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(2)));
  EXPECT_EQ(std::count(reports_.Events.begin(), reports_.Events.end(), "Failed"), 1);
  EXPECT_EQ(desktop_.Ink(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(WithoutACompositor, ScreenInkWindowEventsTest, ::testing::Values(false));

// Tells when the window's services, which its thread keeps, are gone.
struct InkServicesGone {
  explicit InkServicesGone(InkReports& reports) : Seen(reports) {}
  ~InkServicesGone() {
    std::lock_guard lock(Seen.Mutex);
    Seen.Events.push_back("gone");
    Seen.Changed.notify_all();
  }
  InkReports& Seen;
};

// The handler blocks the window's thread past the closing deadline. The window object must then be
// destructible while that thread still runs, and the thread must later finish by itself without
// raising the second mode.
TEST(ScreenInkWindowDisposeTest, AStalledHandlerLeavesTheThreadAfterTheDeadlineAndNothingIsRaisedAfter) {
  testing::PrivateXServer server{testing::kInkScreenWidth, testing::kInkScreenHeight};
  InkReports reports;
  // Plain flags, guarded by the reports' mutex.
  bool stalled = false, released = false;
  ScreenInkWindow::Services services;
  services.MonitorLayout = testing::InkMonitors;
  // Copies of the callback share one InkServicesGone.
  services.Log = [&reports, gone = std::make_shared<InkServicesGone>(reports)](const std::string& line) {
    reports.Add(&InkReports::Log, line);
  };
  auto ink = ScreenInkWindow::Open({}, 960, 540, services);
  // Drops the test's own copy, so that "gone" depends on the window's side alone.
  services = {};
  std::atomic<int> raised{0};
  ink->ModeChanged().Subscribe([&](ScreenInkMode) {
    ++raised;
    std::unique_lock lock(reports.Mutex);
    stalled = true;
    reports.Changed.notify_all();
    // The wait gives up the mutex, so the test can go on while the window's thread stays in here.
    reports.Changed.wait(lock, [&] { return released; });
  });
  ink->Command(ScreenInkCommand::Draw);
  ink->Command(ScreenInkCommand::Draw);
  ASSERT_TRUE(reports.WaitUntil([&] { return stalled; }));
  ink->Close();
  EXPECT_FALSE(ink->WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(2)));
  EXPECT_TRUE(reports.WaitLogged("Screen Ink's thread did not stop within 2 s of closing it."));
  ink.reset();
  {
    std::lock_guard lock(reports.Mutex);
    released = true;
  }
  reports.Changed.notify_all();
  // Waiting for "gone" also keeps the locals that the handler refers to alive until the thread has
  // let go of them.
  EXPECT_TRUE(reports.WaitUntil([&] {
    return std::find(reports.Events.begin(), reports.Events.end(), "gone") != reports.Events.end();
  }));
  EXPECT_EQ(raised.load(), 1) << "the second Draw's mode went to nobody";
}

}  // namespace
}  // namespace pelmorant
