// The hotkey service and the shell's hotkeys on a private X server: combinations grabbed,
// released and grabbed again as the page changes them, presses typed through XTest, and
// combinations another client holds first.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Pelmorant.App/shell/HotkeyService.h"
#include "Pelmorant.App/shell/ShellHotkeys.h"
#include "support/CountWaiter.h"
#include "support/CountingDispatcher.h"
#include "support/PrivateXServer.h"
#include "support/X11Keys.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

using A = HotkeyAction;
// Key numbers as Hotkey takes them. They differ from the XK_ keysyms the X clients grab and type,
// so a test that changes one must change its partner: kF5 goes with XK_F5.
constexpr std::int32_t kF5 = 116, kF6 = 117;
constexpr std::uint16_t kCtrlShiftMask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

using Counter = testing::CountWaiter;

// Whether another client could grab the combination now (it lets it go again at once).
bool OthersCanGrab(std::uint16_t mask, xcb_keysym_t key) { return X11Client().Grab(mask, key); }

// Runs work at once on the posting thread: a hotkey's press is over once its hotkey is disposed.
class AtOnce final : public IExecutor {
 public:
  void Post(std::function<void()> work) override { work(); }
};

// One X server serves the whole suite while the view model is set up for each test. A combination
// still grabbed when a test ends would therefore upset the grab checks of the next one.
class ShellHotkeysXTest : public MainViewModelTest {
 protected:
  static void SetUpTestSuite() { server_ = new PrivateXServer(640, 480); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // The flag is static and keeps its value from test to test, so each one starts by clearing it.
    quitting_ = 0;
    Run(vm_->InitializeAsync());
  }

  // Setup for a shell under test. It gets the address of quitting_, not its value, so a test can
  // begin the quit after the hotkeys are registered.
  ShellHotkeys::Setup Shell(bool testRun) {
    return {.TestRun = testRun,
            .Log = [this](const std::string& line) { AddLine(line); },
            .Ui = ui_,
            .Pool = pool_,
            .Quitting = &quitting_,
            .SetHolding = [](bool) {}};
  }
  // The lock lets a line arrive from another thread while the test reads the list.
  void AddLine(const std::string& line) {
    std::lock_guard lock(linesMutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> LinesStartingWith(const std::string& start) {
    std::lock_guard lock(linesMutex_);
    std::vector<std::string> found;
    for (const std::string& line : lines_) {
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
  }
  // The action's enum value is the row's index, so the page must list its rows in the order of
  // HotkeyAction. at() throws if a row is absent.
  HotkeyRow& Row(A action) { return *vm_->Hotkeys()->Items().at(static_cast<std::size_t>(action)); }

  static PrivateXServer* server_;
  // Static: a press handed over at a hotkey's end may still read it on the pool after the test.
  inline static std::atomic<int> quitting_{0};
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};

PrivateXServer* ShellHotkeysXTest::server_ = nullptr;

TEST_F(ShellHotkeysXTest, TheServiceFollowsTheSettingsAndLetsGoWhileSuspended) {
  // The count is never reset, so the waits below ask for 1, 2 and 3 presses in total, one more
  // after each change of registration.
  Counter presses;
  std::vector<std::pair<A, HotkeyStatus>> statuses;
  // Only RecordScreen has a handler here. That is why applying a full set of settings yields
  // exactly one status.
  HotkeyService service({{A::RecordScreen, [&] { presses.Add(); }}}, false,
                        [&](A action, const HotkeyStatus& status) { statuses.emplace_back(action, status); },
                        [this](const std::string& line) { AddLine(line); },
                        [this](std::function<void()> work) { pool_->Post(std::move(work)); });
  X11Client user;

  service.Apply(HotkeySettings{});
  // Checked without waiting: the status has to be reported before Apply returns.
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].first, A::RecordScreen);
  EXPECT_EQ(statuses[0].second.Combo, "Ctrl+Shift+R");
  EXPECT_EQ(statuses[0].second.Error, std::nullopt);
  user.Type({XK_Control_L, XK_Shift_L, XK_r});
  ASSERT_TRUE(presses.WaitFor(1));

  // With replaces this one combination and leaves the rest of the default settings as they are.
  const HotkeySettings changed = HotkeySettings{}.With(A::RecordScreen, Hotkey{Hotkey::kCtrl | Hotkey::kShift, kF5});
  service.Apply(changed);
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_r)) << "the old combination was let go";
  EXPECT_FALSE(OthersCanGrab(kCtrlShiftMask, XK_F5));
  EXPECT_EQ(statuses.back().second.Combo, "Ctrl+Shift+F5");
  user.Type({XK_Control_L, XK_Shift_L, XK_F5});
  ASSERT_TRUE(presses.WaitFor(2));

  service.Apply(changed);
  EXPECT_EQ(statuses.back().second.Combo, "Ctrl+Shift+F5") << "an unchanged registration reports again";

  statuses.clear();
  service.Suspend();
  {
    // This client holds Ctrl+Shift+F5 until the block closes. It must be gone before Resume, which
    // would otherwise find the combination taken.
    X11Client other;
    EXPECT_TRUE(other.Grab(kCtrlShiftMask, XK_F5)) << "suspended, the combination is free";
    service.Apply(changed);
    EXPECT_TRUE(statuses.empty()) << "nothing registers while suspended";
  }
  // Resume is given no settings: the service registers from those it was last handed, and reports
  // the result as Apply does.
  service.Resume();
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].second.Combo, "Ctrl+Shift+F5");
  user.Type({XK_Control_L, XK_Shift_L, XK_F5});
  ASSERT_TRUE(presses.WaitFor(3));

  service.Dispose();
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_F5));
  service.Apply(HotkeySettings{});
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_r)) << "a disposed service registers nothing";
  EXPECT_TRUE(LinesStartingWith("Hotkey").empty());
}

TEST_F(ShellHotkeysXTest, ACombinationAnotherClientHoldsIsReportedOnThePage) {
  // Warned once before about the screen-recording hotkey, which would otherwise say so too.
  AppPreferences warned = *vm_->Preferences();
  warned.ScreenHotkeyWarned = true;
  vm_->SavePreferences(warned);
  X11Client other;
  // The other client must hold Ctrl+Alt+T before the page asks for it. Modifier 1 stands for Alt
  // here, and the lower-case keysym is the same key as the 'T' given to Hotkey below.
  ASSERT_TRUE(other.Grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, XK_t));
  ShellHotkeys hotkeys(Shell(false));
  // Registers the current settings and from then on follows the view model: the later changes go
  // through vm_ alone, with no further call to register.
  hotkeys.RegisterHotkeys(vm_);
  EXPECT_EQ(Row(A::RecordScreen).Status(), "");
  EXPECT_TRUE(hotkeys.HoldPollRunning()) << "outside test runs the fading-draw poll runs";

  // No error is returned although the combination is taken. The setting itself is accepted, and
  // the failed grab shows up in the row's status, the error bar, the log and the recording text.
  ASSERT_EQ(vm_->SetHotkey(A::RecordScreen, Hotkey{Hotkey::kCtrl | Hotkey::kAlt, 'T'}), std::nullopt);
  EXPECT_EQ(Row(A::RecordScreen).Status(), "Taken by another app");
  EXPECT_EQ(vm_->ErrorMessage(), "Ctrl+Alt+T is already used by another app (the desktop does not say which). "
                                 "Choose another combination for Record screen.");
  EXPECT_EQ(LinesStartingWith("Hotkey for "),
            (std::vector<std::string>{"Hotkey for Record screen not available: Ctrl+Alt+T is already taken by "
                                      "another app (or another Pelmorant)."}));
  EXPECT_EQ(vm_->ScreenRecordingHotkeyText(), "Hotkey unavailable (taken by another app)");

  ASSERT_EQ(vm_->SetHotkey(A::RecordScreen, Hotkey{Hotkey::kCtrl | Hotkey::kShift, kF6}), std::nullopt);
  EXPECT_EQ(Row(A::RecordScreen).Status(), "");
  EXPECT_FALSE(vm_->HasError()) << "the next successful registration clears it";
  EXPECT_FALSE(OthersCanGrab(kCtrlShiftMask, XK_F6));

  // The capture is for Draw, yet the combination of Record screen is let go too: capturing
  // suspends the whole service, so that a combination in use can be typed on the page.
  vm_->BeginHotkeyCapture(A::Draw);
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_F6)) << "suspended while the page captures";
  vm_->EndHotkeyCapture();
  EXPECT_FALSE(OthersCanGrab(kCtrlShiftMask, XK_F6)) << "registered again after the capture";

  hotkeys.StopRegistering();
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_F6)) << "the quit lets the screen-recording hotkey go first";
  // The page may still change its setting after StopRegistering, but the change no longer leads to
  // a grab.
  vm_->SetHotkey(A::RecordScreen, Hotkey{Hotkey::kCtrl | Hotkey::kShift, kF5});
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_F5)) << "nothing registers once the quit began";
  hotkeys.StopHoldPoll();
  EXPECT_FALSE(hotkeys.HoldPollRunning());
}

TEST_F(ShellHotkeysXTest, TestRunsRegisterNothingAndSaySo) {
  ShellHotkeys hotkeys(Shell(true));
  // Attach covers the page's hotkeys, the engine's switch hotkey and the pet hotkeys in one call,
  // so all three kinds are checked below.
  hotkeys.Attach(vm_, *engine_);
  EXPECT_EQ(vm_->HotkeyText(), "Hotkey unavailable: off in test mode");
  EXPECT_EQ(Row(A::RecordScreen).Status(), "Off in test mode");
  EXPECT_EQ(vm_->ScreenRecordingHotkeyText(), "Ctrl+Shift+R (off in test mode) starts and stops a recording from any app");
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_r));
  EXPECT_TRUE(OthersCanGrab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, XK_s)) << "no switch hotkey";
  EXPECT_TRUE(OthersCanGrab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, XK_1)) << "no pet hotkeys";
  EXPECT_FALSE(hotkeys.HoldPollRunning());
  // An empty Hotkey turns the action off. The row must then lose the test-mode status it had
  // above.
  vm_->SetHotkey(A::RecordScreen, Hotkey{});
  EXPECT_EQ(Row(A::RecordScreen).ComboText(), "Off");
  EXPECT_EQ(Row(A::RecordScreen).Status(), "") << "a row that is Off gets no report";
}

TEST_F(ShellHotkeysXTest, APetHotkeyHeldElsewhereIsLoggedOnceAndTheOthersFire) {
  X11Client other;
  // The digits 1 to 4 with these three modifiers are the pet hotkeys. Only 2 is taken beforehand,
  // so one failure must not stop the registration of 3 and 4 after it.
  const std::uint16_t petMask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
  ASSERT_TRUE(other.Grab(petMask, XK_2));
  // Counts what is posted to the UI thread, so the test can wait for presses that arrive on other
  // threads before it runs their work itself.
  auto ui = std::make_shared<CountingDispatcher>(ui_);
  ShellHotkeys::Setup setup = Shell(false);
  setup.Ui = ui;
  ShellHotkeys hotkeys(setup);
  hotkeys.RegisterPetHotkeys(vm_);
  // The second call meets the same held combination again and must not log it a second time.
  hotkeys.RegisterPetHotkeys(vm_);
  EXPECT_EQ(LinesStartingWith("Pet hotkey not available: "),
            (std::vector<std::string>{
                "Pet hotkey not available: Ctrl+Alt+Shift+2 is already taken by another app (or another Pelmorant)."}));
  X11Client user;
  for (const xcb_keysym_t digit : {XK_1, XK_3, XK_4}) user.Type({XK_Control_L, XK_Alt_L, XK_Shift_L, digit});
  // Three presses, three posts. Waiting comes first because the work runs only when this thread
  // runs the dispatcher, and running it too early would miss late presses.
  ASSERT_TRUE(ui->posted.WaitFor(3));
  ui_->RunUntil([&] { return ui->posted.Count() >= 3; });
  ui_->RunPending();
  EXPECT_FALSE(vm_->HasError()) << "a pet hotkey without pets does nothing";
  hotkeys.Dispose();
  for (const xcb_keysym_t digit : {XK_1, XK_3, XK_4}) EXPECT_TRUE(OthersCanGrab(petMask, digit));
}

TEST_F(ShellHotkeysXTest, TheFadeHotkeyFlipsFadingAndSavesIt) {
  auto ui = std::make_shared<CountingDispatcher>(ui_);
  ShellHotkeys::Setup setup = Shell(false);
  setup.Ui = ui;
  ShellHotkeys hotkeys(setup);
  hotkeys.RegisterHotkeys(vm_);
  ASSERT_FALSE(vm_->Fade());
  X11Client user;
  for (const bool fading : {true, false}) {
    SCOPED_TRACE(fading);
    // Registering may already have posted work, so each pass waits for one post more than there
    // were before its own key press.
    const int before = ui->posted.Count();
    user.Type({XK_Control_L, XK_Alt_L, XK_f});
    ASSERT_TRUE(ui->posted.WaitFor(before + 1));
    ui_->RunPending();
    EXPECT_EQ(vm_->Fade(), fading);
    // Read back from the folder rather than from the view model, which proves that the flipped
    // value reached the saved preferences.
    const auto saved = AppPreferences::TryLoad(folder_.Path());
    ASSERT_TRUE(saved.Ok());
    ASSERT_TRUE(saved.Value().ScreenInk);
    EXPECT_EQ(saved.Value().ScreenInk->Fade, fading);
  }
  hotkeys.Dispose();
}

TEST_F(ShellHotkeysXTest, OutsideTestRunsTheSwitchAndPetHotkeysAreRegistered) {
  ShellHotkeys hotkeys(Shell(false));
  hotkeys.Attach(vm_, *engine_);
  EXPECT_EQ(vm_->HotkeyText(), "Hotkey: Ctrl+Alt+S");
  EXPECT_FALSE(OthersCanGrab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, XK_s));
  EXPECT_FALSE(OthersCanGrab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, XK_4));
  EXPECT_FALSE(OthersCanGrab(kCtrlShiftMask, XK_r));
  EXPECT_EQ(Row(A::RecordScreen).Status(), "");
  hotkeys.Dispose();
  // The switch hotkey is registered with the engine, not held by the shell's hotkeys, so it is let
  // go by a call of its own.
  engine_->UnregisterSwitchHotkey();
  EXPECT_TRUE(OthersCanGrab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, XK_4));
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_r));
}

TEST_F(ShellHotkeysXTest, APressWhileQuittingPostsNothing) {
  // The same two presses are made in both passes. Without a quit they post twice; with the flag
  // set they post nothing, which shows that the flag and not a failed grab held them back.
  for (const int quitting : {0, 1}) {
    SCOPED_TRACE(quitting);
    auto ui = std::make_shared<CountingDispatcher>(ui_);
    ShellHotkeys::Setup setup = Shell(false);
    setup.Ui = ui;
    // With the usual pool a press could still be on its way when the posts are counted. Run at
    // once, both are over when Dispose returns.
    setup.Pool = std::make_shared<AtOnce>();
    ShellHotkeys hotkeys(setup);
    hotkeys.RegisterHotkeys(vm_);
    hotkeys.RegisterPetHotkeys(vm_);
    // Set only after registering, so both passes grab the same combinations and the flag affects
    // nothing but the presses.
    quitting_ = quitting;
    X11Client user;
    user.Type({XK_Control_L, XK_Alt_L, XK_Shift_L, XK_1});
    user.Type({XK_Control_L, XK_Shift_L, XK_r});
    // Makes sure the server has dealt with the typed keys before Dispose gives up the grabs.
    user.Sync();
    hotkeys.Dispose();  // hands over the presses made before, which run at once
    EXPECT_EQ(ui->posted.Count(), quitting ? 0 : 2);
    quitting_ = 0;
    ui_->RunPending();
  }
  // The shells above are gone: a later change on the page reaches none of them.
  EXPECT_EQ(vm_->SetHotkey(A::RecordScreen, Hotkey{Hotkey::kCtrl | Hotkey::kShift, kF5}), std::nullopt);
  vm_->BeginHotkeyCapture(A::Draw);
  vm_->EndHotkeyCapture();
  EXPECT_TRUE(OthersCanGrab(kCtrlShiftMask, XK_F5));
}

}  // namespace
}  // namespace pelmorant
