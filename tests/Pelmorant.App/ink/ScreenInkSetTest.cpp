// The set of Screen Ink windows over fake windows that write down what reaches them (monitors
// that come, go and change, the home window of a session's guests, the combined mode, closing,
// failing and disposing), and over real windows on a private X server for a guest's stroke across
// two monitors and a window that stalls past the set's end.
#include "Pelmorant.App/ink/ScreenInkSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"
#include "model/core/EnumMembers.h"
#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

using Rect = ScreenInkSet::Rect;

// The two meet at x = 1920. A window is opened at its monitor's centre, so these two appear in the
// journal as "@960,540" and "@2880,540".
constexpr Rect kLeft{0, 0, 1920, 1080}, kRight{1920, 0, 1920, 1080};

// What reached the fake windows and what the set raised, in order.
struct Journal {
  // Guards Lines because the last test uses a Journal as the log of a set with real windows, one
  // of which is still running in its own thread when the set is disposed.
  std::mutex Mutex;
  std::vector<std::string> Lines;
  void Add(std::string line) {
    std::lock_guard lock(Mutex);
    Lines.push_back(std::move(line));
  }
  // Empties the list as it returns it, so a second call gives just what was added since the first.
  std::vector<std::string> Take() {
    std::lock_guard lock(Mutex);
    return std::exchange(Lines, {});
  }
};

// A value without a name becomes "?", which shows up in a failed comparison instead of throwing
// here.
template <typename E>
std::string NameOf(E value) {
  return std::string(EnumName(value).value_or("?"));
}

// A window named after the centre it was opened at ("@960,540").
class FakeWindow final : public IScreenInkWindow {
 public:
  // The journal is kept by reference and must outlive the window.
  FakeWindow(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

  void Command(ScreenInkCommand command) override { Add(NameOf(command)); }
  void SetHolding(bool held) override { Add(held ? "Hold" : "Release"); }
  void Apply(const ScreenInkSettings& settings) override { Add("Apply " + std::to_string(settings.PenWidth)); }
  // Leaves no line, so the expected lists say nothing about wheels.
  void SetWheels(const HotkeySettings&) override {}
  void WriteTestText(std::string text) override { Add("Text " + text); }
  void ShowNote(std::int32_t x, std::int32_t y, std::string text) override {
    Add("Note " + std::to_string(x) + "," + std::to_string(y) + " " + text);
  }
  // The target is written in the window's own coordinates, cut to whole numbers: a target at x =
  // 2000 on the monitor that starts at 1920 reads "Target 80,...".
  void PlaceGuestTarget(std::optional<InkRect> target) override {
    Add(target ? "Target " + std::to_string(int(target->X)) + "," + std::to_string(int(target->Y)) + " " +
                     std::to_string(int(target->Width)) + "x" + std::to_string(int(target->Height))
               : std::string("Target none"));
  }
  // Writes the count alone and dereferences the list, so clearing the marks has to arrive as an
  // empty list ("Markup 0"), not as a null one.
  void ShowGuestMarkup(GuestList<GuestStroke> strokes) override { Add("Markup " + std::to_string(strokes->size())); }
  void ShowGuestOverlay(GuestOverlay overlay) override { Add("Overlay " + std::to_string(overlay.Texts->size())); }
  void AddGuestMoments(GuestMoments moments) override { Add("Moments " + std::to_string(moments.Waves->size())); }
  void MirrorHostInk(bool on) override { Add(on ? "Mirror on" : "Mirror off"); }
  bool WritesText() const override { return false; }
  void ChooseAroundPointer(std::int32_t width, std::int32_t height) override {
    Add("Choose " + std::to_string(width) + "x" + std::to_string(height));
  }
  void Close() override { Add("Close"); }
  // Answers at once and ignores the deadline, so a stalled window costs the tests no time. False
  // means the window did not end.
  bool WaitUntil(std::chrono::steady_clock::time_point) override {
    Add("Wait");
    return !Stalled;
  }

  // The events are handed out by reference: a test raises the very object the set subscribed to,
  // as if the window had done it.
  Event<ScreenInkMode>& ModeChanged() override { return modeChanged_; }
  Event<InkWheel, std::int32_t, bool>& Wheeled() override { return wheeled_; }
  Event<>& StoppedByDisplayChange() override { return stopped_; }
  Event<std::string>& Failed() override { return failed_; }
  Event<std::vector<std::string>>& HostInkChanged() override { return hostInk_; }
  Event<std::optional<ScreenGrab>>& SelectionEnded() override { return selectionEnded_; }

  bool Stalled = false;

 private:
  // All windows write into one journal, so the expected lists check the order between windows as
  // well as within one.
  void Add(const std::string& what) { journal_.Add(name_ + " " + what); }

  const std::string name_;
  Journal& journal_;
  Event<ScreenInkMode> modeChanged_;
  Event<InkWheel, std::int32_t, bool> wheeled_;
  Event<> stopped_;
  Event<std::string> failed_;
  Event<std::vector<std::string>> hostInk_;
  Event<std::optional<ScreenGrab>> selectionEnded_;
};

// A set over fake windows, its monitors and pointer as the test sets them.
struct FakeDesktop {
  // Declared before the set, and so destroyed after it, because the windows write into it by
  // reference.
  Journal journal;
  std::vector<std::string> log;
  // The set reads this through a callback, so a change made by a test takes effect when the set
  // next asks for the monitors, for example on a command.
  std::vector<Rect> monitors{kLeft, kRight};
  ScreenInkSet::Point pointer{100, 100};
  // Plain pointers to windows handed over to the set. An entry stays here when its window is
  // closed for a lost monitor, so a test must not use it after that.
  std::map<std::string, FakeWindow*> windows;
  std::shared_ptr<ScreenInkSet> set;

  // The services capture this object's address, so it must stay in place while the set lives.
  // Throws what ScreenInkSet::Open throws, as with an empty monitor list.
  void Open() {
    ScreenInkSet::Services services;
    services.Log = [this](const std::string& line) { log.push_back(line); };
    services.Monitors = [this] { return monitors; };
    // Gives a value in every case; a pointer over no monitor is expressed by a point outside them
    // all, such as (-100, -100).
    services.Pointer = [this] { return std::optional(pointer); };
    services.OpenWindow = [this](const ScreenInkSettings&, std::int32_t x, std::int32_t y) {
      const std::string name = "@" + std::to_string(x) + "," + std::to_string(y);
      journal.Add(name + " Open");
      auto window = std::make_unique<FakeWindow>(name, journal);
      windows[name] = window.get();
      return std::unique_ptr<IScreenInkWindow>(std::move(window));
    };
    set = ScreenInkSet::Open({}, services);
    // The set's own events go into the same journal under "set", which shows whether they come
    // before or after the calls to the windows. Subscribed after opening, so nothing raised during
    // opening is written.
    set->ModeChanged.Subscribe([this](ScreenInkMode mode) { journal.Add("set ModeChanged " + NameOf(mode)); });
    set->ChoosingCancelled.Subscribe([this] { journal.Add("set ChoosingCancelled"); });
    set->Failed.Subscribe([this](const std::string& message) { journal.Add("set Failed " + message); });
    set->Grabbed.Subscribe([this](const ScreenGrab& grab) {
      journal.Add("set Grabbed " + std::to_string(grab.Width) + "x" + std::to_string(grab.Height));
    });
  }
  // An unknown name throws out of at() instead of giving a null window.
  FakeWindow& Window(const std::string& name) { return *windows.at(name); }
};

// The 1 is the vector's length: one default stroke, enough because the fake writes down just the
// count.
GuestList<GuestStroke> OneStroke() { return std::make_shared<const std::vector<GuestStroke>>(1); }

GuestOverlay OneText() {
  GuestOverlay overlay;
  overlay.Texts = std::make_shared<const std::vector<GuestText>>(1);
  return overlay;
}

struct SetCase {
  std::string Name;
  // Runs after the set opened; what it does is written down from then on.
  std::function<void(FakeDesktop&)> Act;
  // The complete list in order; an extra call fails the case as much as a missing one.
  std::vector<std::string> Expected;
};

TEST(ScreenInkSetTest, KeepsItsWindowsInStepWithTheMonitorsAndTheGuests) {
  const std::vector<SetCase> cases = {
      {"ordered by left, then top, whatever the desktop's order",
       [](FakeDesktop& d) { d.set->Command(ScreenInkCommand::Draw); },
       {"@960,540 Draw", "@960,1620 Draw", "@2880,540 Draw"}},
      {"a monitor added while drawing gets Draw",
       [](FakeDesktop& d) {
         // Draw is given before the monitor exists, so the new window can get it only from what
         // the set remembers.
         d.set->Command(ScreenInkCommand::Draw);
         // Its centre is (3840 + 640, 512), hence "@4480,512". The pointer then moves onto it, and
         // the click wave goes to that window alone.
         d.monitors.push_back({3840, 0, 1280, 1024});
         d.pointer = {4000, 10};
         d.set->Command(ScreenInkCommand::ClickWave);
       },
       {"@960,540 Draw", "@960,1620 Draw", "@2880,540 Draw", "@4480,512 Open", "@4480,512 Draw",
        "@4480,512 ClickWave"}},
      {"a removed monitor closes its window, which takes the whiteboard with it",
       [](FakeDesktop& d) {
         d.pointer = {2000, 10};
         d.set->Command(ScreenInkCommand::Whiteboard);
         // The first entry is kRight, as the list is in the desktop's order and not in the set's.
         // The next command closes that window before it reaches the one under the pointer.
         d.monitors.erase(d.monitors.begin());
         d.pointer = {100, 100};
         d.set->Command(ScreenInkCommand::WriteText);
       },
       {"@2880,540 Whiteboard", "@2880,540 Close", "@960,540 WriteText"}},
      {"a resized monitor gets a fresh window",
       [](FakeDesktop& d) {
         // Entry 2 is kLeft. The new size moves the centre to (640, 360), and as the monitor still
         // holds the origin its window is given the whole monitor as the guests' target.
         d.monitors[2] = {0, 0, 1280, 720};
         d.set->Command(ScreenInkCommand::ClickWave);
       },
       {"@960,540 Close", "@640,360 Open", "@640,360 Target 0,0 1280x720", "@640,360 ClickWave"}},
      {"the guests' marks follow the target onto the second monitor, and hidden gives none",
       [](FakeDesktop& d) {
         d.set->ShowGuestMarkup(OneStroke());
         d.set->ShowGuestOverlay(OneText());
         d.set->MirrorHostInk(true);
         // The target's centre is (2200, 250), on the right monitor, where its left edge is 2000 -
         // 1920 = 80. The old window is emptied before the new one gets the target and the marks
         // given earlier.
         d.set->FollowTarget(InkRect{2000, 100, 400, 300}, false);
         // Hidden takes away the target alone: no "Markup 0" follows.
         d.set->FollowTarget(InkRect{2000, 100, 400, 300}, true);
       },
       {"@960,540 Markup 1", "@960,540 Overlay 1", "@960,540 Mirror on", "@960,540 Markup 0", "@960,540 Overlay 0",
        "@960,540 Mirror off", "@2880,540 Target 80,100 400x300", "@2880,540 Markup 1", "@2880,540 Overlay 1",
        "@2880,540 Mirror on", "@2880,540 Target none"}},
      {"a target over the seam shows the marks on both monitors, the mirror only on the one of its centre",
       [](FakeDesktop& d) {
         d.set->ShowGuestMarkup(OneStroke());
         d.set->ShowGuestOverlay(OneText());
         d.set->MirrorHostInk(true);
         // Spans x 1800 to 2200 with its centre at 2000, on the right monitor. The left window
         // keeps its marks and loses just the mirror; the right one gets the target at 1800 - 1920
         // = -120.
         d.set->FollowTarget(InkRect{1800, 100, 400, 300}, false);
         d.set->ShowGuestMarkup(OneStroke());
         d.set->AddGuestMoments({});
         // Now wholly on the left monitor, so the right window is emptied and the mirror returns
         // to the left.
         d.set->FollowTarget(InkRect{100, 100, 400, 300}, false);
       },
       {"@960,540 Markup 1", "@960,540 Overlay 1", "@960,540 Mirror on", "@960,540 Mirror off",
        "@960,540 Target 1800,100 400x300", "@2880,540 Target -120,100 400x300", "@2880,540 Markup 1",
        "@2880,540 Overlay 1", "@2880,540 Mirror on", "@960,540 Markup 1", "@2880,540 Markup 1",
        "@960,540 Moments 0", "@2880,540 Moments 0", "@2880,540 Markup 0", "@2880,540 Overlay 0",
        "@2880,540 Mirror off", "@960,540 Target 100,100 400x300", "@960,540 Mirror on"}},
      {"the combined mode is raised only when it changes",
       [](FakeDesktop& d) {
         d.Window("@960,540").ModeChanged().Raise(ScreenInkMode::Draw);
         // Already the combined mode, so no line follows. The whiteboard then outranks Draw, and
         // the first Off changes nothing while the other window still has the whiteboard.
         d.Window("@2880,540").ModeChanged().Raise(ScreenInkMode::Draw);
         d.Window("@2880,540").ModeChanged().Raise(ScreenInkMode::Whiteboard);
         d.Window("@960,540").ModeChanged().Raise(ScreenInkMode::Off);
         d.Window("@2880,540").ModeChanged().Raise(ScreenInkMode::Off);
       },
       {"set ModeChanged Draw", "set ModeChanged Whiteboard", "set ModeChanged Off"}},
      {"a choice of a part of the screen reaches every monitor, and Stop cancels it",
       [](FakeDesktop& d) {
         // Removes the monitor at (0, 1080). Its window closes before the snapshot goes out to the
         // two that are left.
         d.monitors.erase(d.monitors.begin() + 1);
         d.set->Command(ScreenInkCommand::Snapshot);
         d.set->Command(ScreenInkCommand::Stop);
       },
       {"@960,1620 Close", "@960,540 Snapshot", "@2880,540 Snapshot", "@960,540 Stop", "@2880,540 Stop",
        "@960,540 CancelCapture", "@2880,540 CancelCapture", "set ChoosingCancelled"}},
      {"a grab on one monitor ends the choice on the others and is raised once",
       [](FakeDesktop& d) {
         d.set->Command(ScreenInkCommand::CaptureText);
         d.Window("@2880,540").SelectionEnded().Raise(ScreenGrab{.Width = 400, .Height = 300});
         // The choice ended with the grab, so this late empty answer must not raise
         // ChoosingCancelled.
         d.Window("@960,540").SelectionEnded().Raise(std::nullopt);
       },
       {"@960,540 CaptureText", "@960,1620 CaptureText", "@2880,540 CaptureText", "@960,540 CancelCapture",
        "@960,1620 CancelCapture", "set Grabbed 400x300"}},
      {"the test choice goes to the pointer's monitor, else to the first",
       [](FakeDesktop& d) {
         d.pointer = {3000, 10};
         d.set->ChooseAroundPointerForTest(400, 300);
         // An empty answer ends the choice everywhere: the other windows are told to cancel
         // although they were never asked to choose, and the cancellation is raised once.
         d.Window("@2880,540").SelectionEnded().Raise(std::nullopt);
         d.pointer = {-100, -100};
         d.set->ChooseAroundPointerForTest(400, 300);
       },
       {"@2880,540 Choose 400x300", "@960,540 CancelCapture", "@960,1620 CancelCapture", "set ChoosingCancelled",
        "@960,540 Choose 400x300"}},
      {"a closed set does nothing but take settings",
       [](FakeDesktop& d) {
         // The closed windows are still held by the set, which is why the mode raised below still
         // comes through and the settings still reach them.
         d.set->Close();
         d.set->Command(ScreenInkCommand::Draw);
         d.set->SetHolding(true);
         d.set->ShowNote(10, 10, "note");
         d.set->ShowGuestMarkup(OneStroke());
         d.set->FollowTarget(InkRect{2000, 100, 400, 300}, false);
         d.set->WriteTextForTest("text");
         d.Window("@960,540").ModeChanged().Raise(ScreenInkMode::Draw);
         ScreenInkSettings settings;
         settings.PenWidth = 7;
         d.set->Apply(settings);
       },
       {"@960,540 Close", "@960,1620 Close", "@2880,540 Close", "set ModeChanged Draw", "@960,540 Apply 7",
        "@960,1620 Apply 7", "@2880,540 Apply 7"}},
      {"only the first failure is raised, and it closes the set",
       [](FakeDesktop& d) {
         d.Window("@2880,540").Failed().Raise("the frame broke");
         d.Window("@960,540").Failed().Raise("the second");
         d.set->Command(ScreenInkCommand::Draw);
       },
       {"set Failed the frame broke"}},
      {"a note goes to the monitor under its point, the test text to the first window",
       [](FakeDesktop& d) {
         // The point is passed on in desktop coordinates, unlike a guests' target. A point on no
         // monitor goes to the first window.
         d.set->ShowNote(3000, 20, "here");
         d.set->ShowNote(-50, -50, "nowhere");
         // Draw goes to all windows before the text is written on the first.
         d.set->WriteTextForTest("test");
       },
       {"@2880,540 Note 3000,20 here", "@960,540 Note -50,-50 nowhere", "@960,540 Draw", "@960,1620 Draw",
        "@2880,540 Draw", "@960,540 Text test"}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeDesktop desktop;
    // Deliberately out of order: windows open in this order, while later calls go by left, then
    // top.
    desktop.monitors = {kRight, {0, 1080, 1920, 1080}, kLeft};
    desktop.Open();
    // Taking the lines here also keeps the opening out of what the case is compared with.
    EXPECT_EQ(desktop.journal.Take(), (std::vector<std::string>{"@2880,540 Open", "@960,1620 Open", "@960,540 Open",
                                                                "@960,540 Target 0,0 1920x1080"}))
        << "only the monitor holding the origin is home";
    c.Act(desktop);
    EXPECT_EQ(desktop.journal.Take(), c.Expected);
    desktop.set->Dispose();
  }
}

TEST(ScreenInkSetTest, LogsMonitorsThatWentAndWindowsThatCouldNotOpen) {
  FakeDesktop desktop;
  desktop.Open();
  desktop.monitors = {kLeft};
  desktop.set->Command(ScreenInkCommand::ClickWave);
  // An empty list is not taken as all monitors gone: the left window stays open, still gets the
  // click wave, and nothing more is logged.
  desktop.monitors = {};
  desktop.set->Command(ScreenInkCommand::ClickWave);
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"Screen Ink: the monitor at (1920, 0) 1920x1080 went away or "
                                                   "moved; its window closed."}));
  EXPECT_EQ(desktop.journal.Take().back(), "@960,540 ClickWave") << "no monitors listed changes nothing";

  FakeDesktop none;
  none.monitors = {};
  try {
    none.Open();
    // Without this the test would pass if nothing was thrown.
    ADD_FAILURE() << "opened without monitors";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "No monitor could be found to draw on.");
  }

  ScreenInkSet::Services failing;
  std::vector<std::string> log;
  failing.Log = [&log](const std::string& line) { log.push_back(line); };
  failing.Monitors = [] { return std::vector<Rect>{{-1280, 0, 1280, 1024}}; };
  // The return type has to be spelled out, since a body that only throws would be deduced as void
  // and not fit the service.
  failing.OpenWindow = [](const ScreenInkSettings&, std::int32_t, std::int32_t) -> std::unique_ptr<IScreenInkWindow> {
    throw std::runtime_error("Creating the Screen Ink window failed: BadAlloc");
  };
  // A window that cannot open is logged, not thrown, so Open still returns a set that takes a
  // command.
  ScreenInkSet::Open({}, failing)->Command(ScreenInkCommand::Draw);
  ASSERT_EQ(log.size(), 2u);
  // rfind with position 0 tests whether the line starts with this text.
  EXPECT_EQ(log[0].rfind("Screen Ink: no window for the monitor at (-1280, 0): ", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("BadAlloc"), std::string::npos) << log[0];
}

TEST(ScreenInkSetTest, DisposeAsksEveryWindowToCloseBeforeWaitingForAny) {
  FakeDesktop desktop;
  desktop.Open();
  // The first window in order stalls, which shows that its failed wait does not keep the second
  // from being waited for.
  desktop.Window("@960,540").Stalled = true;
  desktop.journal.Take();
  desktop.set->Dispose();
  EXPECT_EQ(desktop.journal.Take(),
            (std::vector<std::string>{"@960,540 Close", "@2880,540 Close", "@960,540 Wait", "@2880,540 Wait"}));
  desktop.set->Dispose();
  EXPECT_TRUE(desktop.journal.Take().empty()) << "a second dispose has nothing left";
}

// A shared window over the seam of two monitors, its centre on one and then on the other: a
// guest's stroke across it shows on both windows, each part where the target puts it on that
// window's monitor, and moves with the target.
TEST(ScreenInkSetTest, AGuestStrokeAcrossTheSeamOfTwoMonitorsShowsOnBoth) {
  // Declared first so that it is destroyed last, after everything that draws on it.
  testing::PrivateXServer server(testing::kInkScreenWidth, testing::kInkScreenHeight);
  testing::InkDesktop desktop;
  testing::InkReports reports;
  // The callbacks hold reports by reference, so the set is disposed at the end of the test while
  // reports still exists.
  auto set = ScreenInkSet::Open(
      {}, ScreenInkSet::OnDesktop([&reports](const std::string& line) { reports.Add(&testing::InkReports::Log, line); },
                                  [] { return std::vector<Rect>{kLeft, kRight}; },
                                  [&reports](std::int64_t) { reports.Changed.notify_all(); }));
  const std::uint32_t yellow = ScreenInk::Argb(InkColor::Yellow);
  // Fractions of the target, not pixels: in the first place below, 0.05 and 0.95 of 1200 put the
  // ends at x = 1260 and 2340.
  const auto points = std::make_shared<const std::vector<InkPoint>>(
      std::vector<InkPoint>{{0.05f, 0.5f}, {0.5f, 0.5f}, {0.95f, 0.5f}});
  // Given before any target is followed, so both places below rely on the set passing on the
  // stroke it kept.
  set->ShowGuestMarkup(std::make_shared<const std::vector<GuestStroke>>(
      std::vector<GuestStroke>{{.Guest = 1, .Color = InkColor::Yellow, .Width = 12, .Points = points, .Fading = false}}));
  struct Place {
    std::string Name;
    InkRect Target;
  };
  // Both cross the seam at 1920. The centres are at x = 1800 and 2100, one on either side of it.
  const std::vector<Place> places = {{"centred on the left monitor", {1200, 200, 1200, 600}},
                                     {"centred on the right monitor", {1500, 300, 1200, 600}}};
  for (const Place& place : places) {
    SCOPED_TRACE(place.Name);
    set->FollowTarget(place.Target, false);
    const InkRect& t = place.Target;
    const int y = int(t.Y + t.Height / 2);
    // Both ends, either side of the seam, and nothing above the stroke.
    const auto shown = [&] {
      // The outer probes lie at 10% and 90%, just inside the stroke's ends: 1320 and 2280 in the
      // first place, 1620 and 2580 in the second.
      for (const int x : {int(t.X + t.Width * 0.1f), 1914, 1925, int(t.X + t.Width * 0.9f)})
        if (!testing::ScreenShows(x, y, yellow)) return false;
      // The point 20 pixels above has to be free of yellow, or a window filled with the colour
      // would pass.
      return !testing::ScreenShows(1925, y - 20, yellow);
    };
    EXPECT_TRUE(reports.WaitShown(shown));
  }
  // The first stroke covered this point, at y = 500 from x = 1260 on. The second runs at y = 600
  // from x = 1560, so yellow here would be a leftover.
  EXPECT_FALSE(testing::ScreenShows(1300, 500, yellow)) << "the first place's left end is gone";
  set->Dispose();
}

// Runs when the last holder lets it go.
struct Ended {
  // Becomes ready in the destructor, which lets a test wait until the last shared pointer to this
  // object is dropped.
  std::promise<void> Done;
  ~Ended() { Done.set_value(); }
};

TEST(ScreenInkSetTest, AWindowStalledPastTheDeadlineEndsAfterTheSetIsGone) {
  testing::PrivateXServer server(testing::kInkScreenWidth, testing::kInkScreenHeight);
  testing::InkDesktop desktop;
  // The second monitor's window stalls in its first frame until the set is gone.
  auto release = std::make_shared<std::promise<void>>();
  auto stalling = std::make_shared<std::promise<void>>();
  auto ended = std::make_shared<Ended>();
  // Taken now because the test gives up its own pointer to Ended before it waits.
  std::future<void> threadEnded = ended->Done.get_future();
  // Shared with the callback instead of captured by reference, as the stalled thread may still log
  // when the set is gone.
  auto log = std::make_shared<Journal>();
  const auto monitors = [] { return std::vector<Rect>{kLeft, kRight}; };
  // Shared so that copies of the callback see the same flag, and atomic because the windows draw
  // in different threads.
  auto claimed = std::make_shared<std::atomic<bool>>(false);
  // The callback holds a pointer to Ended, so threadEnded becomes ready only when the last copy of
  // the callback is gone, the stalled thread's included.
  ScreenInkSet::Services services = ScreenInkSet::OnDesktop(
      [log](const std::string& line) { log->Add(line); }, monitors,
      [release = std::shared_future<void>(release->get_future()), stalling, claimed, ended](std::int64_t) {
        // Only the first window's thread to draw stalls.
        if (claimed->exchange(true)) return;
        // A promise can be set once; a second call would throw, which the claimed flag prevents.
        stalling->set_value();
        release.wait();
      });
  // Moved, since a copy left here would keep Ended alive to the end of the test and the wait for
  // threadEnded would time out.
  auto set = ScreenInkSet::Open({}, std::move(services));
  std::future<void> stalled = stalling->get_future();
  set->Command(ScreenInkCommand::Draw);
  ASSERT_EQ(stalled.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto began = std::chrono::steady_clock::now();
  set->Dispose();
  const auto waited = std::chrono::steady_clock::now() - began;
  // The stalled window uses up the 2 s named in the log line; under 4 s there is room for one such
  // wait, not for two in a row.
  EXPECT_LT(waited, std::chrono::seconds(4)) << "one deadline for all windows";
  set.reset();
  // Drops the test's own hold on Ended. The thread is released only after this and after the set
  // is gone, so it has to finish without either.
  ended.reset();
  release->set_value();
  // The stalled thread goes on with its command, raising nothing any more, and ends.
  ASSERT_EQ(threadEnded.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // Read after the thread has ended, so no line can still be on its way. Exactly one complaint is
  // expected, as the other window stopped in time.
  const auto lines = log->Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Screen Ink's thread did not stop within 2 s of closing it."), 1)
      << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace pelmorant
