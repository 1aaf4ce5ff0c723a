#include "Pelmorant.App/shell/ProgramRun.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/shell/App.h"
#include "Pelmorant.App/shell/AppCameraInstaller.h"
#include "Pelmorant.App/shell/AppOptions.h"
#include "Pelmorant.App/shell/ErrorBox.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/shell/StateIcons.h"
#include "engine/camera/PelmorantEngine.h"
#include "engine/live/CameraLiveSource.h"
#include "engine/live/ClipLiveSource.h"
#include "engine/live/SyntheticLiveSource.h"
#include "model/core/RunOffThread.h"
#include "model/core/ThreadPool.h"
#include "model/data/AppDataFolder.h"
#include "model/time/TimeProvider.h"
#include "platform/core/StopSignals.h"
#include "platform/core/Threads.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/desktop/X11Display.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/camera/CameraSetup.h"
#include "viewmodels/main/IndicatorKind.h"
#include "viewmodels/main/Version.h"
#include "viewmodels/services/Updater.h"

namespace pelmorant {
namespace {

constexpr std::uint64_t kLogLimitBytes = 1'048'576;

// One line on standard error, for whoever started the program.
void ReportToConsole(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Qt runs on X11 unless told otherwise (hotkeys and desktop windows are X11; Wayland desktops
// run us through XWayland). False when X11 is wanted and no display answers.
bool PrepareDisplay() {
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  if (std::string(std::getenv("QT_QPA_PLATFORM")) != "xcb" || CanOpenX11Display()) return true;
  const char* display = std::getenv("DISPLAY");
  ReportToConsole(std::string("Pelmorant needs an X11 display, and none could be opened (DISPLAY is ") +
                  (display && *display ? std::string("\"") + display + "\"" : std::string("not set")) + ").");
  return false;
}

// Everything one run holds, in the order it is made and (reversed) let go.
class ProgramRun {
 public:
  ProgramRun(AppOptions options, std::vector<std::string> arguments)
      : options_(std::move(options)),
        arguments_(std::move(arguments)),
        app_(std::make_shared<QtDispatcher>(),
             {.ShowErrorBox = ShowErrorBox, .Quit = [this] { app_.Forget(QuitAsync(0)); }}) {
    app_.Fatal().Install();
  }

  int Run() {
    app_.OpenLog(std::make_shared<RollingLog>(std::filesystem::path(options_.DataFolder) / "logs" / "app.log",
                                              kLogLimitBytes, std::make_shared<SystemTimeProvider>()));
    app_.Log("Pelmorant starting" +
             (options_.TestPattern ? " in test mode (Output Feed " + *options_.SectionName + ")" : std::string()) +
             ", data folder " + options_.DataFolder + ".");
    auto [updater, updateLine] = Updater::Create(UpdaterSettings::ForThisProgram(PELMORANT_UPDATE_URL, kVersion),
                                                 std::make_shared<const HttpClient>(), pool_);
    updater_ = std::move(updater);
    app_.Log(updateLine);
    tray_.emplace(options_.InstanceName(), [this](const std::string& line) { app_.Log(line); });
    tray_->SetCommandHandler([this](int command) {
      if (command == TrayIcon::kQuitCommand) app_.Forget(QuitAsync(0));
    });
    tray_->Update(StateIcons::For(static_cast<std::int32_t>(IndicatorKind::CameraUnavailable)), "Pelmorant: starting");
    stopSignals_ = StartNamedThread("Pelmorant stop signals", ThreadPriority::Normal, [this](std::stop_token stop) {
      // Logout sends SIGTERM: both signals quit without asking.
      while (!stop.stop_requested()) {
        if (StopSignals::WaitForOne(std::chrono::milliseconds(500)))
          app_.Ui()->Post([this] { app_.Forget(QuitAsync(0)); });
      }
    });
    app_.Forget(StartEngineAsync());
    const int code = QApplication::exec();
    stopSignals_.request_stop();
    if (stopSignals_.joinable()) stopSignals_.join();
    tray_.reset();
    return code;
  }

 private:
  std::shared_ptr<ILiveSource> MakeLiveSource() {
    if (options_.TestPattern && options_.TestClip) return std::make_shared<ClipLiveSource>(*options_.TestClip);
    if (options_.TestPattern) return std::make_shared<SyntheticLiveSource>();
    return std::make_shared<CameraLiveSource>(CreateV4l2CameraDevices(), std::nullopt,
                                              [this](const std::string& line) { app_.Log(line); });
  }

  // Whether the installed virtual camera can be used (never in test runs, which make none).
  Task<bool> EnsureCameraAsync() {
    if (options_.TestPattern) co_return false;
    installer_ = std::make_shared<AppCameraInstaller>(
        CameraInstall(CameraInstallLocations::ForThisProgram(), Elevation()), pool_);
    setup_ = std::make_unique<CameraSetup>(installer_, *app_.Ui());
    const bool usable = co_await setup_->EnsureAtStartAsync(true);
    if (setup_->Notice()) app_.Log("Camera install: " + *setup_->Notice());
    if (!usable) {
      app_.Log(
          "Starting without the virtual camera: the camera is not installed, or too old to read this version's "
          "feed.");
    }
    co_return usable && installer_->InstalledVersion().has_value();
  }

  Task<> StartEngineAsync() {
    // The pool outlives the catalogue, which the quit stops first.
    addOns_ = app_.NewAddOns(options_.DataFolder, PELMORANT_ADDONS_URL,
                             std::shared_ptr<IExecutor>(std::shared_ptr<IExecutor>(), &pool_));
    EngineOptions options;
    options.DataFolder = options_.DataFolder;
    options.SectionName = options_.SectionName;
    options.CreateVirtualCamera = co_await EnsureCameraAsync();
    const std::shared_ptr<ILiveSource> liveSource = MakeLiveSource();
    const PelmorantEngine::Log log = [this](const std::string& line) { app_.Log(line); };
    const EngineStartResult started = co_await RunOffThread<EngineStartResult>(
        pool_, *app_.Ui(), [&] { return PelmorantEngine::StartAsync(options, liveSource, log); });
    if (!started.Engine) {
      const std::string error = started.Error.value_or("The camera engine did not start.");
      app_.Log("Engine did not start: " + error);
      ShowErrorBox("Pelmorant could not start: " + error);
      co_await QuitAsync(1);
      co_return;
    }
    app_.SetEngine(started.Engine);
    if (app_.Quitting().load() != 0) co_return;
    started.Engine->Error.Subscribe([this](const EngineMessage& message) { app_.Log(message.Text); });
    tray_->Update(StateIcons::For(static_cast<std::int32_t>(IndicatorKind::Live)), "Pelmorant");
    app_.Log(std::string("Engine started (Pelmorant ") + kVersion + "): Live Source " + liveSource->Name() +
             ", virtual camera " + (options.CreateVirtualCamera ? "True" : "False") + ".");
    ReportToConsole("Pelmorant is running: Output Feed " + started.Engine->FeedName() + ", virtual camera " +
                    (options.CreateVirtualCamera ? "on" : "off") + ". SIGINT or SIGTERM ends it.");
  }

  // Stops the engine and ends the event loop with `code`; only the first quit runs.
  Task<> QuitAsync(int code) {
    if (app_.Quitting().exchange(1) != 0) co_return;
    app_.Log("Quit: stopping.");
    if (addOns_) co_await addOns_->StopAsync();
    if (const std::shared_ptr<PelmorantEngine> engine = app_.Engine()) {
      co_await engine->DisposeAsync().WaitAsync(*app_.Ui());
      app_.SetEngine(nullptr);
    }
    ApplyUpdateAtExit(false);
    app_.Log("Quit: done.");
    ReportToConsole("Pelmorant stopped.");
    QApplication::exit(code);
  }

  // Hands a downloaded update to the update hook, which applies it once this process has ended.
  void ApplyUpdateAtExit(bool restart) {
    if (!updater_) return;
    try {
      if (updater_->ApplyAtExit(restart, Updater::RestartArguments(arguments_))) {
        app_.Log(restart ? "Update: applying after exit, then restarting." : "Update: applying after exit.");
      }
    } catch (const std::exception& error) {
      app_.Log(std::string("Update not applied at exit (the next start applies it): ") + error.what());
    }
  }

  const AppOptions options_;
  const std::vector<std::string> arguments_;
  App app_;
  ThreadPool pool_{2};
  std::shared_ptr<Updater> updater_;
  std::shared_ptr<AddOns> addOns_;
  std::shared_ptr<AppCameraInstaller> installer_;
  std::unique_ptr<CameraSetup> setup_;
  std::optional<TrayIcon> tray_;
  std::jthread stopSignals_;
};

}  // namespace

int RunProgram(int argc, char** argv) {
  if (!PrepareDisplay()) return 1;
  // Before any thread starts, so that only the run's own wait takes the stop signals.
  StopSignals::Block();
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  Result<AppOptions> options = AppOptions::Parse(arguments, AppDataFolder::Default());
  if (!options.Ok()) {
    ShowErrorBox(*options.Error());
    return 1;
  }
  ProgramRun run(std::move(options).Value(), arguments);
  return run.Run();
}

}  // namespace pelmorant
