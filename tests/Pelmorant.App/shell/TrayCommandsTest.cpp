// The tray's commands by id, on the main view model of a real engine; the test faults on the
// real application object and the synthetic Live Source of a running engine.
#include "Pelmorant.App/shell/TrayCommands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Pelmorant.App/shell/App.h"
#include "Pelmorant.App/shell/ShellHotkeys.h"
#include "engine/live/SyntheticLiveSource.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// Runs tray commands against targets that only count or record, so that each case can show both
// what its id did and what it left alone.
class TrayCommandsTest : public MainViewModelTest {
 protected:
  void SetUp() override { Run(vm_->InitializeAsync()); }

  // Targets that count what ran.
  TrayCommandTargets Targets(bool testRun) {
    // The targets read the fixture's members when they are called. StartHoldPoll uses hotkeys_,
    // which must therefore be filled before command 104 runs.
    return {.TestRun = testRun,
            .Log = [this](const std::string& line) { lines_.push_back(line); },
            .Ui = ui_,
            .ShowWindow = [this] { ++shown_; },
            .ViewModel = [this] { return vm_; },
            .Quit = [this] { ++quits_; },
            .SyntheticSource = [] { return std::shared_ptr<SyntheticLiveSource>(); },
            .StartHoldPoll = [this](const HotkeySettings& hotkeys) { hotkeys_->StartHoldPoll(hotkeys); },
            .PasteText = [this](std::int32_t number) { pasted_.push_back(number); },
            .Rewrite = [this] { ++rewrites_; }};
  }

  std::vector<std::string> lines_;
  std::vector<std::int32_t> pasted_;
  int shown_ = 0, quits_ = 0, rewrites_ = 0;
  std::atomic<int> quitting_{0};
  std::optional<ShellHotkeys> hotkeys_;
};

TEST_F(TrayCommandsTest, EachIdRunsItsActionAndTestIdsOnlyInTestRuns) {
  int restarts = 0;
  vm_->RestartToUpdateRequested.Subscribe([&] { ++restarts; });
  // Each row gives an id, the kind of run and everything expected from it; fields left at zero or
  // empty are checked as well. Ids 110 to 120 paste the text numbered id - 110: 113 gives 3, 120
  // gives 10, and 110 gives 0, which means the next text. The ids 0, 4, 109 and 124 do nothing
  // even in a test run.
  const struct Case {
    int Id;
    bool TestRun;
    int Shown, Quits, Restarts, Polls;
    bool SwitchAsked;
    std::vector<std::string> Lines;
    std::vector<std::int32_t> Pasted = {};
    int Rewrites = 0;
  } cases[] = {
      {1, false, 1, 0, 0, 0, false, {}},
      {2, false, 0, 0, 0, 0, true, {}},
      {3, false, 0, 1, 0, 0, false, {}},
      {5, false, 0, 0, 0, 0, false, {}},  // no update is ready
      {101, false, 0, 0, 0, 0, false, {}},
      {102, false, 0, 0, 0, 0, false, {}},
      {103, true, 0, 0, 0, 0, false, {}},  // no synthetic Live Source
      {104, false, 0, 0, 0, 0, false, {}},
      {104, true, 0, 0, 0, 1, false, {"Test: polling the fading-draw hold."}},
      {4, true, 0, 0, 0, 0, false, {}},
      {0, true, 0, 0, 0, 0, false, {}},
      {124, true, 0, 0, 0, 0, false, {}},
      {110, false, 0, 0, 0, 0, false, {}},
      {120, false, 0, 0, 0, 0, false, {}},
      {110, true, 0, 0, 0, 0, false, {"Test: pasting the next text."}, {0}},
      {113, true, 0, 0, 0, 0, false, {"Test: pasting Text 3."}, {3}},
      {120, true, 0, 0, 0, 0, false, {"Test: pasting Text 10."}, {10}},
      {109, true, 0, 0, 0, 0, false, {}},
      {123, false, 0, 0, 0, 0, false, {}},
      {123, true, 0, 0, 0, 0, false, {"Test: Rewrite text, as its hotkey would."}, {}, 1},
      {121, false, 0, 0, 0, 0, false, {}},
      {121, true, 0, 0, 0, 0, false, {"Test: writing text on the screen."}},
      {122, true, 0, 0, 0, 0, false, {"Test: copying the text around the pointer."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Id);
    shown_ = quits_ = restarts = rewrites_ = 0;
    lines_.clear();
    pasted_.clear();
    // A new object for each case, because a poll started by command 104 would otherwise still be
    // running in the next one.
    hotkeys_.emplace(ShellHotkeys::Setup{.Ui = ui_, .Pool = pool_, .Quitting = &quitting_, .SetHolding = [](bool) {}});
    // Clears the message left by an earlier case, so HasError below speaks for this command alone.
    vm_->SetErrorMessage(std::nullopt);
    RunTrayCommand(c.Id, Targets(c.TestRun));
    // In these cases the commands do their work directly. Of the ids tested here only 101 in a
    // test run posts to the UI thread, and that has its own test below.
    EXPECT_EQ(ui_->RunPending(), 0) << "nothing posted";
    EXPECT_EQ(shown_, c.Shown);
    EXPECT_EQ(quits_, c.Quits);
    EXPECT_EQ(restarts, c.Restarts);
    EXPECT_EQ(hotkeys_->HoldPollRunning(), c.Polls == 1);
    // Without a Stand-In Clip the engine refuses the switch, which the error bar says.
    EXPECT_EQ(vm_->HasError(), c.SwitchAsked);
    EXPECT_EQ(lines_, c.Lines);
    EXPECT_EQ(pasted_, c.Pasted);
    EXPECT_EQ(rewrites_, c.Rewrites);
  }
  // Command 5 did nothing in the table because no update was ready. The state alone makes the
  // difference, not the kind of run.
  vm_->SetUpdateState(UpdateState::Ready);
  RunTrayCommand(5, Targets(false));
  EXPECT_EQ(restarts, 1) << "a ready update restarts";
}

TEST(TrayCommandsFaultTest, AFaultOnTheUiThreadGoesToTheErrorBarWithTheLogsPath) {
  const TempFolder folder;
  auto ui = std::make_shared<ManualDispatcher>();
  // Both callbacks fail the test, since a fault that has an error bar to go to must neither open a
  // box nor end the program.
  App app(ui, {.ShowErrorBox = [](const std::string&) { ADD_FAILURE() << "no error box once there is a bar"; },
               .Quit = [] { ADD_FAILURE() << "no quit"; }});
  app.OpenLog(std::make_shared<RollingLog>(folder / "app.log", 1 << 20, std::make_shared<ManualTimeProvider>()));
  std::optional<std::string> shown;
  app.SetErrorBar([&](const std::string& text) { shown = text; });
  // Posts work that throws. The fault comes up only when the dispatcher runs it below, and App
  // hands the text to the error bar.
  RunTrayCommand(101, {.TestRun = true, .Ui = app.Ui()});
  ui->RunUntil([&] { return shown.has_value(); });
  EXPECT_EQ(shown, "Something went wrong: Test fault thrown on the UI thread. (details in " + app.LogPath() + ")");
}

// The engine's Live Source status as it changes, from the engine's threads.
class LiveStatusWatch {
 public:
  // The handler keeps a pointer to this object, so the watch has to live until the engine has
  // stopped reporting. The test waits for the engine's disposal first.
  explicit LiveStatusWatch(PelmorantEngine& engine) {
    engine.LiveStatusChanged.Subscribe([this](LiveSourceStatus status) {
      std::lock_guard lock(mutex_);
      latest_ = status;
      changed_.notify_all();
    });
  }
  bool WaitFor(LiveSourceStatus status) {
    std::unique_lock lock(mutex_);
    // Returns at once if the status already holds and gives false after 30 seconds. Only the
    // latest status is kept, so one that came and went between two waits is not seen.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return latest_ == status; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  LiveSourceStatus latest_ = LiveSourceStatus::Starting;
};

TEST(TrayCommandsFaultTest, TheStallCommandStopsTheSyntheticSourceUntilItIsGivenAgain) {
  const TempFolder folder;
  auto synthetic = std::make_shared<SyntheticLiveSource>();
  EngineOptions options;
  options.DataFolder = folder.Path();
  options.CreateVirtualCamera = false;
  std::mutex linesMutex;
  std::vector<std::string> lines;
  const std::shared_ptr<PelmorantEngine> engine = PelmorantEngine::StartAsync(options, synthetic, [](const std::string&) {}).Engine;
  ASSERT_NE(engine, nullptr);
  LiveStatusWatch watch(*engine);
  ASSERT_TRUE(watch.WaitFor(LiveSourceStatus::Ok));
  // TestRun is false on purpose: command 103 depends on there being a synthetic source, not on a
  // test run. In the table above it did nothing in a test run without one.
  const TrayCommandTargets targets{.TestRun = false,
                                   .Log = [&](const std::string& line) {
                                     std::lock_guard lock(linesMutex);
                                     lines.push_back(line);
                                   },
                                   .SyntheticSource = [&] { return synthetic; }};
  RunTrayCommand(103, targets);
  EXPECT_TRUE(synthetic->Stalled());
  EXPECT_TRUE(watch.WaitFor(LiveSourceStatus::Lost)) << "the engine reports the Live Source lost";
  // The same command works as a switch: the first call stalls the source and this one lets it
  // deliver again.
  RunTrayCommand(103, targets);
  EXPECT_TRUE(watch.WaitFor(LiveSourceStatus::Ok)) << "and back";
  EXPECT_EQ(lines, (std::vector<std::string>{"Test fault: synthetic Live Source stopped delivering.",
                                             "Test fault: synthetic Live Source delivering again."}));
  // Waits until the engine is down, while the watch and the source it uses still exist.
  engine->DisposeAsync().Wait();
}

}  // namespace
}  // namespace pelmorant
