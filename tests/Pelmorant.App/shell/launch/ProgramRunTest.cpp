// One run of the program in this process, offscreen: its main window, its tray icon and a real
// engine on the synthetic test pattern, whose start waits behind a gate the test opens.
#include "Pelmorant.App/shell/ProgramRun.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/MainWindow.h"
#include "engine/photo/PhotoCodec.h"
#include "platform/shm/SharedSection.h"
#include "support/Files.h"
#include "support/OffscreenApplication.h"
#include "support/RunEventsUntil.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedWebSocketServer.h"
#include "support/TempFolder.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/photo/PhotoViewModel.h"
#include "viewmodels/system/SystemCheckRow.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::RunEventsUntil;
using testing::TempFolder;
using testing::WriteText;

// The engine start the run asks for: each call waits until the test opens the gate, then
// gives the test's answer, by default a real engine.
class GatedStart {
 public:
  using Reply = std::function<EngineStartResult(const EngineOptions&, std::shared_ptr<ILiveSource>,
                                                PelmorantEngine::Log)>;

  // Runs on the thread that asked for the start and blocks it there until Open(), so the test can
  // act on the UI thread while a start is in progress.
  EngineStartResult operator()(const EngineOptions& options, std::shared_ptr<ILiveSource> source,
                               PelmorantEngine::Log log) {
    // Counted before the wait, so Launch() can see that the call has arrived while the gate is
    // still shut.
    ++calls_;
    // The future stays ready once the gate has opened, so the call of a later retry passes
    // straight through.
    opened_.wait();
    EngineStartResult result = answer_(options, std::move(source), std::move(log));
    // A refused start has no engine and leaves the earlier name in place. The name is kept as a
    // string so that a test can look for the engine's shared section after the engine itself is
    // gone.
    if (result.Engine) lastFeed_ = result.Engine->FeedName();
    return result;
  }

  // The exchange lets only the first call set the promise. A second set_value would throw, and the
  // fixture's destructor calls Open() again after tests that have already opened the gate.
  void Open() {
    if (!open_.exchange(true)) gate_.set_value();
  }
  // How the calls answer from now on (set before the gate opens).
  void Answer(Reply reply) { answer_ = std::move(reply); }
  int Calls() const { return calls_; }
  const std::string& LastFeed() const { return lastFeed_; }

 private:
  std::promise<void> gate_;
  // Built from gate_, so it must stay declared after it. It is shared because several calls may
  // wait on it, while get_future() may be taken only once.
  std::shared_future<void> opened_ = gate_.get_future().share();
  std::atomic<bool> open_{false};
  std::atomic<int> calls_{0};
  std::string lastFeed_;  // written before the pool's result reaches the UI thread
  Reply answer_ = [](const EngineOptions& options, std::shared_ptr<ILiveSource> source,
                                  PelmorantEngine::Log log) {
    return PelmorantEngine::StartAsync(options, std::move(source), std::move(log));
  };
};

// Holds one run together with its data folder and its gate. A test calls Launch(), sets up what it
// needs while the engine start is held, opens the gate and then pumps events until the state or
// log line it wants appears.
class ProgramRunTest : public ::testing::Test {
 protected:
  ProgramRunTest() {
    testing::EnsureOffscreenApplication();
    fs::create_directories(root_ / "run");
  }

  // Ends a run the test left open in the order a quit needs: the gate first, because a quit waits
  // for a start in progress and would never finish behind a shut gate, then the quit, and the run
  // object only after its last log line.
  ~ProgramRunTest() override {
    if (!run_) return;
    gate_->Open();
    // A test that has already asked to quit is not asked again; the wait below then covers the
    // quit it began.
    if (run_->Application().Quitting().load() == 0) run_->Application().Forget(run_->QuitAsync());
    EXPECT_TRUE(RunEventsUntil([this] { return Logged("Quit: done."); }));
    run_.reset();
  }

  // A test run over the data folder, launched; its engine start waits at the gate.
  ProgramRun& Launch(ProgramRun::Outside outside = {}) {
    const std::vector<std::string> arguments = {"--test-pattern", "--data-dir", (root_ / "data").string()};
    Result<AppOptions> options = AppOptions::Parse(arguments, root_ / "default data");
    EXPECT_TRUE(options.Ok());
    // The marker is taken while options still holds its value, because the run below moves both of
    // them in.
    std::optional<ExistenceMarker> marker = SingleInstance::Take(root_ / "run", options.Value().InstanceName());
    EXPECT_TRUE(marker.has_value());
    // Replaces any StartEngine the test passed, as the next assignment does for ShowErrorBox;
    // other hooks, such as Cameras, stay as given. The lambda holds its own reference to the gate,
    // so a start still in progress never outlives it.
    outside.StartEngine = [gate = gate_](const EngineOptions& engineOptions, std::shared_ptr<ILiveSource> source,
                                         PelmorantEngine::Log log) {
      return (*gate)(engineOptions, std::move(source), std::move(log));
    };
    outside.ShowErrorBox = [](const std::string& text) { ADD_FAILURE() << "error box: " << text; };
    run_ = std::make_unique<ProgramRun>(std::move(options).Value(), arguments,
                                        root_ / "run", std::move(*marker), std::move(outside));
    run_->Launch();
    // Returns only once the start is waiting at the gate, so what a test does next surely happens
    // during the start.
    EXPECT_TRUE(RunEventsUntil([this] { return gate_->Calls() == 1; })) << "the start asks for the engine";
    return *run_;
  }

  // Gives an empty text while the log file does not exist yet, so a poll that begins early just
  // goes on polling.
  std::string Log() const {
    const fs::path path = root_ / "data" / "logs" / "app.log";
    return fs::exists(path) ? ReadText(path) : std::string();
  }
  // Matches a whole line: the text must follow the "Z " before it and run up to the line's end.
  // LoggedStart() leaves the end open, for lines whose tail varies.
  bool Logged(const std::string& line) const { return Log().find("Z " + line + "\r\n") != std::string::npos; }
  bool LoggedStart(const std::string& start) const { return Log().find("Z " + start) != std::string::npos; }
  // An offset into the whole log, so of two lines the one with the smaller offset was logged
  // first; npos when there is no such line.
  std::size_t Where(const std::string& start) const { return Log().find("Z " + start); }

  QQuickItem* Item(const char* name) const { return run_->Window().Element(QString::fromLatin1(name)); }
  // An item inside a hidden parent also counts as not visible in Qt Quick, so this follows the
  // screen the user would see and not only the item's own flag.
  bool Shows(const char* name) const {
    QQuickItem* item = Item(name);
    return item && item->isVisible();
  }
  // The run can have its view model before the window does, so both are asked for.
  bool Attached() const { return run_->ViewModel() && run_->Window().ViewModel(); }
  void ExpectTheErrorScreen(const std::string& message) const {
    EXPECT_TRUE(Shows("RetryButton"));
    EXPECT_EQ(Item("StartupMessage")->property("text").toString().toStdString(), message);
    EXPECT_EQ(run_->Tray().Tooltip(), "Pelmorant: not running (see the window)");
    EXPECT_EQ(run_->ViewModel(), nullptr);
  }

  // Declared first and so destroyed last, after the run and the gate.
  const TempFolder root_;
  const std::shared_ptr<GatedStart> gate_ = std::make_shared<GatedStart>();
  std::unique_ptr<ProgramRun> run_;
};

TEST_F(ProgramRunTest, RetryJoinsTheRunningStartAndATestRunOffersNoChooserCameraOrHotkey) {
  ProgramRun& run = Launch();
  EXPECT_TRUE(Shows("ProgressRing"));
  EXPECT_EQ(run.Tray().Tooltip(), "Pelmorant: starting");
  // The button and a direct call both ask again while the first start is still held at the gate,
  // which is the only time they can join it.
  run.Window().OnRetryClick();
  run.Application().Forget(run.StartEngineAsync());
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return LoggedStart("Engine started (Pelmorant "); })) << Log();
  EXPECT_EQ(gate_->Calls(), 1) << "the retries joined the running start";
  EXPECT_TRUE(Attached());
  EXPECT_TRUE(Shows("MainContent"));
  EXPECT_FALSE(Shows("ChooserArea"));
  EXPECT_EQ(run.ViewModel()->Camera(), nullptr) << "a test run installs no camera";
  EXPECT_NE(run.ViewModel()->HotkeyText().find("off in test mode"), std::string::npos)
      << run.ViewModel()->HotkeyText();
  EXPECT_FALSE(LoggedStart("Camera install")) << Log();
}

TEST_F(ProgramRunTest, TheSystemCheckListsItsRowsWithTheModelsDownloadAndRemovalControls) {
  ProgramRun& run = Launch();
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return Attached(); })) << Log();
  const std::vector<std::shared_ptr<SystemCheckRow>>& rows = run.ViewModel()->SystemRows();
  // A missing row and a row without a control both give false; the added failure tells the two
  // apart in the output.
  const auto control = [&](const std::string& feature) {
    for (const std::shared_ptr<SystemCheckRow>& row : rows) {
      if (row->Feature() == feature) return row->Control() != nullptr;
    }
    ADD_FAILURE() << "no row " << feature;
    return false;
  };
  EXPECT_TRUE(control("Photo: Remove background"));
  EXPECT_TRUE(control("Photo: Remove area"));
  // The expected rows come from the catalog's own list, so a model added there is checked here
  // without a change to the test.
  const TextCatalog catalog(fs::path("models"));
  for (const TextModel& model : catalog.All()) {
    EXPECT_TRUE(control(model.Feature)) << model.Feature;
  }
}

TEST_F(ProgramRunTest, ARefusedStartShowsItsTextWithRetryWhichThenStartsTheEngine) {
  ProgramRun& run = Launch();
  std::atomic<bool> refuse{true};
  // Set while the first call is still waiting: operator() reads the answer only after the gate
  // opens. The exchange gives true once, so the first call is refused and the retry gets a real
  // engine.
  gate_->Answer([&refuse](const EngineOptions& options, std::shared_ptr<ILiveSource> source,
                          PelmorantEngine::Log log) {
    if (refuse.exchange(false)) return EngineStartResult{.Engine = nullptr, .Error = "No Output Feed here."};
    return PelmorantEngine::StartAsync(options, std::move(source), std::move(log));
  });
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return Logged("Engine did not start: No Output Feed here."); })) << Log();
  ExpectTheErrorScreen("No Output Feed here.");

  // The gate is still open, so this second call is answered at once.
  run.Window().OnRetryClick();
  ASSERT_TRUE(RunEventsUntil([this] { return Attached(); })) << Log();
  EXPECT_EQ(gate_->Calls(), 2);
  EXPECT_TRUE(Shows("MainContent"));
}

TEST_F(ProgramRunTest, AThrowAfterTheEngineStartedDisposesItAndRetryThenWorks) {
  auto failures = std::make_shared<std::atomic<int>>(1);
  // The counter starts at 1: the first listing takes it to 0 and throws, the retry finds 0 and
  // goes on. It is shared because the run keeps this hook for as long as it lives.
  ProgramRun& run = Launch({.Cameras = [failures] {
    if (failures->fetch_sub(1) > 0) throw std::runtime_error("No cameras to list.");
    return CreateV4l2CameraDevices(fs::path("/nonexistent"));
  }});
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return LoggedStart("Engine start failed unexpectedly: "); })) << Log();
  // The log line can come before the window has changed, so the error screen gets a wait of its
  // own.
  ASSERT_TRUE(RunEventsUntil([this] { return Shows("RetryButton"); }));
  ExpectTheErrorScreen("Pelmorant could not start: No cameras to list.");
  EXPECT_EQ(run.Application().Engine(), nullptr);
  // The feed's name was noted when the engine was made, so a section that no longer opens under it
  // shows that the engine really let it go.
  EXPECT_FALSE(SharedSection::Open(gate_->LastFeed(), SharedAccess::ReadOnly).has_value())
      << "the half-started engine was disposed";

  run.Window().OnRetryClick();
  ASSERT_TRUE(RunEventsUntil([this] { return Attached(); })) << Log();
  EXPECT_TRUE(SharedSection::Open(gate_->LastFeed(), SharedAccess::ReadOnly).has_value());
}

TEST_F(ProgramRunTest, WhenNeitherTheClipLibraryNorTheSettingsLoadTheErrorBarShowsTheSettingsFailure) {
  // Both files are cut-off JSON and are in place before the run begins, so the one engine start
  // meets both failures.
  WriteText(root_ / "data" / "Clips" / "clips.json", "{ not json");
  WriteText(root_ / "data" / "settings.json", "[1, 2");
  ProgramRun& run = Launch();
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return Attached(); })) << Log();
  const std::optional<std::string> library = run.Application().Engine()->LibraryLoadFailure();
  const std::optional<std::string> settings = run.Application().Engine()->SettingsLoadFailure();
  ASSERT_TRUE(library.has_value() && settings.has_value());
  // If the two texts were equal, the last check could not tell which of them the error bar shows.
  EXPECT_NE(*library, *settings);
  EXPECT_EQ(run.ViewModel()->ErrorMessage(), settings);
}

TEST_F(ProgramRunTest, AQuitDuringTheStartWaitsForItAndThenStopsTheEngine) {
  ProgramRun& run = Launch();
  run.Application().Forget(run.QuitAsync());
  run.Application().Forget(run.QuitAsync(true));  // a second request does nothing
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return Logged("Quit: done."); })) << Log();
  EXPECT_LT(Where("Quitting."), Where("Engine stopped: Live Source released.")) << Log();
  EXPECT_FALSE(LoggedStart("Engine started")) << "the start stopped early: " << Log();
  // The first and the last match are at the same place, so the line is there once. The order check
  // above has already failed if it is missing.
  EXPECT_EQ(Log().find("Z Quitting.\r\n"), Log().rfind("Z Quitting.\r\n")) << "one quit";
  EXPECT_FALSE(SharedSection::Open(gate_->LastFeed(), SharedAccess::ReadOnly).has_value());
}

TEST_F(ProgramRunTest, TheQuitLogsItsStepsInOrderWithTheRecordingBeforeTheEngineStops) {
  ProgramRun& run = Launch();
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return Attached(); })) << Log();
  // Held by the test across the quit, so the engine object stays valid while its stop is being
  // logged.
  const std::shared_ptr<PelmorantEngine> engine = run.Application().Engine();
  // The synthetic picture is live once its first frames arrived.
  ASSERT_TRUE(RunEventsUntil([&engine] { return engine->StartRecording().Ok(); }));
  run.Application().Forget(run.QuitAsync(true));
  ASSERT_TRUE(RunEventsUntil([this] { return Logged("Quit: done."); })) << Log();
  const std::vector<std::size_t> order = {
      Where("Quitting."),
      Where("A recording was in progress at Quit: the engine finishes it if it is long enough, otherwise discards it."),
      Where("Engine stopped: Live Source released."), Where("Quit: done.")};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // A missing line gives npos, the largest value, which would pass as the later one of a pair;
    // hence each offset is checked by itself first.
    EXPECT_NE(order[i], std::string::npos) << i << "\n" << Log();
    if (i > 0) EXPECT_LT(order[i - 1], order[i]) << i << "\n" << Log();
  }
  EXPECT_FALSE(LoggedStart("Engine stopped: virtual camera removed, ")) << "a test run holds no camera";
  // The first line that begins with "Quit: " is the closing one, so no other step logged a line of
  // that form before it.
  EXPECT_EQ(Where("Quit: "), Where("Quit: done.")) << "no step failed: " << Log();
}

TEST_F(ProgramRunTest, AGuestsConnectionClosesWithStoppedWhenTheProgramQuitsAndEnds) {
  testing::ScriptedWebSocketServer relay;
  // Set before Launch() so that the whole run sees the relay's address, and restored only after
  // the run has ended below.
  const testing::ScopedEnvironment environment({{"PELMORANT_MARKUP_RELAY", relay.Address()}});
  ProgramRun& run = Launch();
  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return Attached(); })) << Log();
  std::shared_ptr<MainViewModel> viewModel = run.ViewModel();
  viewModel->SetMarkupJoinCode("AB2CDE");
  viewModel->SetMarkupGuestName("Ann");
  run.Application().Forget(viewModel->JoinMarkupAsync());
  ASSERT_TRUE(RunEventsUntil([&viewModel] {
    return viewModel->GuestStatus() == "Waiting for the Host to let you in\xE2\x80\xA6";
  })) << viewModel->GuestStatus();
  EXPECT_EQ(relay.WaitForConnection(), "/ws/guest?code=AB2CDE");
  relay.WaitForMessages(0, 1);  // the join

  run.Application().Forget(run.QuitAsync());
  ASSERT_TRUE(RunEventsUntil([this] { return Logged("Quit: done."); })) << Log();
  // The test's own reference goes first; otherwise the view model would live on after the run is
  // reset.
  viewModel.reset();
  // Ended here and not in the destructor, because the relay is a local of this test and must see
  // the connection end.
  run_.reset();

  relay.WaitForEnd();
  // 1000 is the WebSocket code for a normal closure.
  EXPECT_EQ(relay.WaitForClose(), std::make_pair(1000, std::string("stopped")));
}

TEST_F(ProgramRunTest, APictureOpenedInPhotoShowsTheWindowOnThePhotoTabWithItOnceTheViewModelIsAttached) {
  ProgramRun& run = Launch();
  const fs::path picture = root_ / "Snapshot.png";
  // An 8 by 6 picture at 4 bytes a pixel, so 192 bytes, each of them 120.
  const std::vector<std::uint8_t> png =
      PhotoCodec::Encode(PhotoPixels(std::vector<std::uint8_t>(8 * 6 * 4, 120), 8, 6), PhotoFormat::Png, 100);
  // The string is built from a pair of iterators, which keeps the zero bytes a PNG contains.
  WriteText(picture, std::string(png.begin(), png.end()));
  const auto open = [&run, &picture] {
    bool opened = false;
    // The coroutine gets its values as parameters, not captures: the lambda object is a temporary
    // that is gone after this statement, while parameters live in the coroutine's own frame. The
    // two references stay good because the caller waits below until the work is done.
    StartDetached(
        [](ProgramRun& run, std::string path, bool& done) -> Task<> {
          co_await run.OpenInPhotoAsync(std::move(path));
          done = true;
        }(run, picture.string(), opened),
        [](std::exception_ptr) { ADD_FAILURE() << "opening in Photo failed"; });
    EXPECT_TRUE(RunEventsUntil([&opened] { return opened; }));
  };
  // Before the view model, there is no photo editor to open it in.
  open();
  EXPECT_NE(run.Window().SelectedTab(), "Photo");

  gate_->Open();
  ASSERT_TRUE(RunEventsUntil([this] { return Attached(); })) << Log();
  open();
  EXPECT_TRUE(run.Window().Window().isVisible());
  EXPECT_EQ(run.Window().SelectedTab(), "Photo");
  ASSERT_NE(run.ViewModel()->Photo(), nullptr);
  EXPECT_TRUE(run.ViewModel()->Photo()->HasPicture());
  EXPECT_FALSE(Shows("NoPictureHint"));
}

}  // namespace
}  // namespace pelmorant
