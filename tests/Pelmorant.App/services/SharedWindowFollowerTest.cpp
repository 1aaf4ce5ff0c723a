/*
 * Drives SharedWindowFollower with real windows on a private X server and checks the reports it
 * gives: the window's frame, or none once it is gone, and whether it counts as hidden.
 * FollowedWindow brings up server, desktop, window, log and follower in that order and waits for
 * the first report, so a test begins from a known state. From there a test changes windows, syncs
 * and waits on FollowLog, which the follower's callbacks fill under a lock. A wait looks only at
 * the last report, so tests compare the collected list where extra or repeated reports matter.
 */
#include "Pelmorant.App/services/SharedWindowFollower.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/shape.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/layered/LayeredWindow.h"
#include "support/PrivateXServer.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

// An upper limit only: a wait returns as soon as its condition holds, so just a failing test takes
// this long.
constexpr std::chrono::seconds kFollowWaitCap{20};

// An empty Frame stands for a window that no longer exists. Equality is exact on the floats, which
// works because the tests use whole pixels.
struct FollowReport {
  std::optional<InkRect> Frame;
  bool Hidden = false;
  friend bool operator==(const FollowReport&, const FollowReport&) = default;
};

FollowReport Shown(float x, float y, float width, float height) { return {InkRect{x, y, width, height}, false}; }
FollowReport Hidden(float x, float y, float width, float height) { return {InkRect{x, y, width, height}, true}; }

// What a follower reports and logs, with waits on it.
class FollowLog {
 public:
  // The callbacks returned here and by Log() hold this object's address, so the log must outlive
  // the follower; the tests declare it first for that reason.
  SharedWindowFollower::Changed Changed() {
    return [this](std::optional<InkRect> frame, bool hidden) {
      Change([&] { reports_.push_back({frame, hidden}); });
    };
  }
  SharedWindowFollower::Log Log() {
    return [this](const std::string& line) { Change([&] { lines_.push_back(line); }); };
  }

  // Waits until the last report is `report`; all reports so far.
  std::vector<FollowReport> WaitFor(const FollowReport& report) {
    std::unique_lock lock(mutex_);
    // If the wanted report is already the last one, this returns at once, so a test must cause a
    // different state before it waits for the same one again. A timeout is recorded as a failure
    // but the test goes on.
    EXPECT_TRUE(changed_.wait_for(lock, kFollowWaitCap, [&] { return !reports_.empty() && reports_.back() == report; }))
        << "no such report came; the last: "
        << (reports_.empty() ? std::string("none")
                             : (reports_.back().Frame ? reports_.back().Frame->ToString() : std::string("absent")) +
                                   (reports_.back().Hidden ? " hidden" : " shown"));
    return reports_;
  }

  // Counts all lines since the log was made, not since the previous call, so waiting for a second
  // line means asking for 2.
  std::vector<std::string> WaitForLines(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, kFollowWaitCap, [&] { return lines_.size() >= count; }));
    return lines_;
  }

  std::vector<FollowReport> Reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  // Reports and lines share one mutex and one condition, so every change wakes all waiters and
  // each checks its own condition again.
  template <typename Update>
  void Change(Update update) {
    std::lock_guard lock(mutex_);
    update();
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FollowReport> reports_;
  std::vector<std::string> lines_;
};

// No report repeats the one before it.
void ExpectEachReportChanged(const std::vector<FollowReport>& reports) {
  // adjacent_find returns the end when no two neighbours are equal. The same report may come again
  // later, after a different one.
  EXPECT_EQ(std::adjacent_find(reports.begin(), reports.end()), reports.end());
}

// A shared 400 x 200 window at (100, 100) on a private server, its first report seen.
struct FollowedWindow {
  FollowedWindow() {
    desktop.SetText(window, "_NET_WM_NAME", "Notes", "UTF8_STRING");
    // WM_CLASS is two strings, each ended by a zero byte. The length of 12 (5 + 1 + 5 + 1) is
    // needed because the constructor would otherwise stop at the first zero.
    desktop.SetText(window, "WM_CLASS", std::string("notes\0Notes\0", 12));
    // 1 is NormalState in WM_STATE, with no icon window. The test writes this property itself, as
    // a window manager would.
    desktop.SetCardinals(window, "WM_STATE", "WM_STATE", {1, 0});
    desktop.Map(window);
    desktop.Sync();
    // The follower starts after the window is mapped and synced, so its first report is the shown
    // frame.
    follower.emplace(window, log.Changed(), log.Log());
    log.WaitFor(Shown(100, 100, 400, 200));
  }

  // Another program's window with a title and class, mapped above the others.
  xcb_window_t Other(int width, int height, int x, int y, const std::string& title) {
    const auto other = desktop.Make(width, height, false, 0x808080, x, y);
    desktop.SetText(other, "_NET_WM_NAME", title, "UTF8_STRING");
    // The length is 6 + 1 + 6 + 1 = 14. The second string, Editor, is the name that appears in the
    // log line about a covering window.
    desktop.SetText(other, "WM_CLASS", std::string("editor\0Editor\0", 14));
    desktop.SetCardinals(other, "WM_STATE", "WM_STATE", {1, 0});
    desktop.Map(other);
    desktop.Sync();
    return other;
  }

  // The order matters: the desktop needs the server, the window needs the desktop, and the
  // follower, being last, is destroyed before the log it writes to and the server it watches.
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t window = desktop.Make(400, 200, false, 0x00FF00, 100, 100);
  FollowLog log;
  std::optional<SharedWindowFollower> follower;

};

TEST(SharedWindowFollowerTest, AClosedWindowIsAbsentAndHiddenOnce) {
  FollowedWindow shared;
  shared.desktop.Destroy(shared.window);
  shared.desktop.Sync();
  shared.log.WaitFor({std::nullopt, true});
  // Another window coming and going changes nothing about a window that is gone.
  shared.desktop.Destroy(shared.Other(100, 100, 0, 0, "Later"));
  shared.desktop.Sync();
  // Disposed before the reports are read, so that the list is final when it is compared.
  shared.follower->Dispose();
  EXPECT_EQ(shared.log.Reports(), (std::vector<FollowReport>{Shown(100, 100, 400, 200), {std::nullopt, true}}));
  EXPECT_TRUE(shared.log.Lines().empty());
}

TEST(SharedWindowFollowerTest, IconifiedIsHiddenAndRestoredShownAndMovesAreFollowed) {
  FollowedWindow shared;
  // 3 is IconicState. It is set before the unmap, and the report expected next keeps the old
  // frame, unlike that of a destroyed window.
  shared.desktop.SetCardinals(shared.window, "WM_STATE", "WM_STATE", {3, 0});
  shared.desktop.Unmap(shared.window);
  shared.desktop.Sync();
  shared.log.WaitFor(Hidden(100, 100, 400, 200));
  shared.desktop.SetCardinals(shared.window, "WM_STATE", "WM_STATE", {1, 0});
  shared.desktop.Map(shared.window);
  shared.desktop.Sync();
  shared.log.WaitFor(Shown(100, 100, 400, 200));
  // Hidden through _NET_WM_STATE while still mapped.
  shared.desktop.SetCardinals(shared.window, "_NET_WM_STATE", "ATOM", {shared.desktop.Atom("_NET_WM_STATE_HIDDEN")});
  shared.desktop.Sync();
  shared.log.WaitFor(Hidden(100, 100, 400, 200));
  // Showing and moving are two changes, and a report between them is allowed. That is why the end
  // of this test checks for repeats and not for an exact list.
  shared.desktop.SetCardinals(shared.window, "_NET_WM_STATE", "ATOM", {});
  shared.desktop.Move(shared.window, 300, 50);
  shared.desktop.Sync();
  shared.log.WaitFor(Shown(300, 50, 400, 200));
  shared.desktop.Move(shared.window, 310, 60);
  shared.desktop.Sync();
  const auto reports = shared.log.WaitFor(Shown(310, 60, 400, 200));
  ExpectEachReportChanged(reports);
  EXPECT_TRUE(shared.log.Lines().empty());
}

TEST(SharedWindowFollowerTest, AnotherProgramCoveringHalfHidesItAndIsLoggedOnceWhileSevenSixteenthsDoNot) {
  FollowedWindow shared;
  // The left half: 8 of 16 sample columns.
  const auto cover = shared.Other(200, 200, 100, 100, "Draft");
  shared.log.WaitFor(Hidden(100, 100, 400, 200));
  // Still covered when another part of it moves: hidden stays, nothing is logged again.
  shared.desktop.Move(cover, 90, 100);
  // The window spans x 100 to 500, so a sample column is 25 wide and the eighth runs from 275 to
  // 300. Moved to 90, the cover ends at 290 and still reaches into it.
  shared.desktop.Sync();
  shared.desktop.Move(cover, 100, 100);
  // The left 7/16.
  shared.desktop.Resize(cover, 175, 200);
  // 7 x 25 = 175, so the cover now ends at x 275, where the eighth column begins.
  shared.desktop.Sync();
  const auto reports = shared.log.WaitFor(Shown(100, 100, 400, 200));
  // Exactly three reports: moving the cover to 90 and back added none.
  EXPECT_EQ(reports, (std::vector<FollowReport>{Shown(100, 100, 400, 200), Hidden(100, 100, 400, 200),
                                                Shown(100, 100, 400, 200)}));
  EXPECT_EQ(shared.log.Lines(),
            (std::vector<std::string>{"Markup: the shared window is covered by 'Draft' (Editor); Guests' Markup is hidden."}));
}

TEST(SharedWindowFollowerTest, AWindowThatLetsEveryClickThroughNeverCoversIt) {
  FollowedWindow shared;
  const auto overlay = shared.Other(400, 200, 100, 100, "Overlay");
  // Seen as covering first, so the later change to shown can be put down to the input shape.
  shared.log.WaitFor(Hidden(100, 100, 400, 200));
  // An empty input shape: every click goes to the windows below.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // Setting zero rectangles replaces the input region with an empty one. The bounding shape is
  // untouched, so the overlay stays visible and only clicks pass through.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, overlay, 0, 0, 0, nullptr);
  // The server handles one connection's requests in order, so having this reply means the shape
  // change before it has taken effect.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  shared.log.WaitFor(Shown(100, 100, 400, 200));
  // Taking clicks again, it covers again.
  xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, overlay, 0, 0, XCB_NONE);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  const auto reports = shared.log.WaitFor(Hidden(100, 100, 400, 200));
  EXPECT_EQ(reports, (std::vector<FollowReport>{Shown(100, 100, 400, 200), Hidden(100, 100, 400, 200),
                                                Shown(100, 100, 400, 200), Hidden(100, 100, 400, 200)}));
  // The overlay came to cover the window twice, with a time of not covering it in between.
  EXPECT_EQ(shared.log.Lines().size(), 2u) << "logged each time it comes to be covered";
}

// A layered window of this process, as a Screen Ink window or a Markup card is, showing an opaque
// picture of its size at a place.
class OpaqueLayered final : public LayeredWindowHandler {
 public:
  OpaqueLayered(ScreenArea area) : area_(area) {}
  // Every byte is set to 255, alpha included, so the shape taken from alpha is the full rectangle.
  // The picture and the shape are in place before the window is shown.
  void Started(LayeredDisplay& display, LayeredPost) override {
    auto pixels = display.Pixels(LayeredDisplay::kMain, area_.Width, area_.Height);
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{255});
    display.Present(LayeredDisplay::kMain, area_.X, area_.Y);
    display.ShapeFromAlpha();
    display.Show(LayeredDisplay::kMain);
  }
  void Timer() override {}
  void ButtonDown(LayeredButton, const LayeredPointer&) override {}
  void ButtonUp(LayeredButton, const LayeredPointer&) override {}
  void PointerMoved(const LayeredPointer&) override {}
  void Wheel(std::int32_t, const LayeredPointer&) override {}
  void CaptureLost() override {}
  void DisplaysChanged() override {}
  void Failed(std::exception_ptr) override {}

 private:
  ScreenArea area_;
};

TEST(SharedWindowFollowerTest, OurOwnToolWindowsAndWindowsOnAnotherDesktopNeverCountWhileOurOrdinaryWindowsDo) {
  FollowedWindow shared;
  // At 800x600 from the origin this window lies over the whole followed window, so counting it
  // would give hidden.
  auto ink = LayeredWindow::Open(LayeredWindowOptions{.ThreadName = "Pelmorant test ink",
                                                      .Title = "Pelmorant Screen Ink",
                                                      .ConnectStep = "connect",
                                                      .CreateStep = "create",
                                                      .MonitorLayout = nullptr},
                                 std::make_shared<OpaqueLayered>(ScreenArea{0, 0, 800, 600}));
  // Another program's window on another desktop, and one a utility of another process.
  shared.desktop.SetCardinals(shared.desktop.Root(), "_NET_CURRENT_DESKTOP", "CARDINAL", {0});
  const auto elsewhere = shared.desktop.Make(800, 600, false, 0x808080, 0, 0);
  shared.desktop.SetCardinals(elsewhere, "_NET_WM_DESKTOP", "CARDINAL", {1});
  // The window gets a normal state like the others, which leaves its desktop, 1 against the
  // current 0, as the reason to pass over it.
  shared.desktop.SetCardinals(elsewhere, "WM_STATE", "WM_STATE", {1, 0});
  shared.desktop.Map(elsewhere);
  shared.desktop.Sync();
  // The move forces a new report. Without it the wait would be met by the very first one and prove
  // nothing about the two windows added since.
  shared.desktop.Move(shared.window, 120, 100);
  shared.desktop.Sync();
  shared.log.WaitFor(Shown(120, 100, 400, 200));
  // A window of this process that is not a utility window does count.
  const auto ours = shared.Other(800, 600, 0, 0, "Pelmorant");
  // The process id marks the window as our own, and no utility type is set on it, so it has to
  // count as a cover.
  shared.desktop.SetCardinals(ours, "_NET_WM_PID", "CARDINAL", {static_cast<std::uint32_t>(getpid())});
  shared.desktop.Sync();
  shared.log.WaitFor(Hidden(120, 100, 400, 200));
  // Closes the layered window while its X server is still running.
  ink->Dispose();
}

TEST(SharedWindowFollowerTest, FailuresAreLoggedOncePerStreak) {
  FollowLog log;
  // Held in an optional so that the server can be stopped and started again while the same
  // follower goes on.
  std::optional<testing::PrivateXServer> server(std::in_place);
  std::optional<SharedWindowFollower> follower;
  {
    // The block closes the test's own connection before the server is taken away.
    testing::TestDesktop desktop;
    const auto window = desktop.Make(400, 200, false, 0, 100, 100);
    desktop.Map(window);
    desktop.Sync();
    follower.emplace(window, log.Changed(), log.Log());
    log.WaitFor(Shown(100, 100, 400, 200));
  }
  server.reset();
  auto lines = log.WaitForLines(1);
  // Guards lines[0] below and also shows that the retries so far have added no second line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Markup: following the shared window failed (retrying, logged once): ", 0), 0u) << lines[0];
  // A new server has no such window: a change is reported, and the next failure is logged again.
  server.emplace();
  // This report proves that the follower has reached the new server, which ends the first streak.
  // Stopping the server before it came would leave one long streak and a single line.
  log.WaitFor({std::nullopt, true});
  server.reset();
  lines = log.WaitForLines(2);
  follower->Dispose();
  // Counted again after Dispose, so a line repeated during the second streak would show up.
  EXPECT_EQ(log.Lines().size(), 2u);
}

}  // namespace
}  // namespace pelmorant
