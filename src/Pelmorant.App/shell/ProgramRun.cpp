/*
 * Runs the program from its first check to its exit code. RunProgram prepares the display, parses
 * the options and takes the instance marker; Run then calls Launch and turns Qt's event loop.
 * Launch builds the parts that need no engine and begins the engine start, which loads the
 * preferences, starts the engine on the pool and connects a view model to those parts. After that,
 * property changes flow from the view model to the tray, border, Bubble and Screen Ink. QuitAsync
 * takes everything down as an ordered list of steps and ends the event loop, which lets Run
 * return.
 */
#include "Pelmorant.App/shell/ProgramRun.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/controls/CapturePickerWindow.h"
#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "Pelmorant.App/services/MarkupPicturesService.h"
#include "Pelmorant.App/services/SoundLevelsAdapter.h"
#include "Pelmorant.App/services/VideoBlurrerAdapter.h"
#include "Pelmorant.App/services/VideoShrinkerAdapter.h"
#include "model/time/Ticks.h"
#include "Pelmorant.App/services/QtClipboard.h"
#include "Pelmorant.App/services/ScreenCaptureService.h"
#include "Pelmorant.App/shell/App.h"
#include "Pelmorant.App/shell/AppCameraInstaller.h"
#include "Pelmorant.App/shell/AppOptions.h"
#include "Pelmorant.App/shell/BubbleMenuPresenter.h"
#include "Pelmorant.App/shell/EditQuitStep.h"
#include "Pelmorant.App/shell/EngineAdapter.h"
#include "Pelmorant.App/shell/InkMainWindowLink.h"
#include "Pelmorant.App/shell/ErrorBox.h"
#include "Pelmorant.App/shell/NamedEventThread.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/shell/QuitSteps.h"
#include "Pelmorant.App/shell/ShellHotkeys.h"
#include "Pelmorant.App/shell/SingleInstance.h"
#include "Pelmorant.App/shell/StandInBorderWindow.h"
#include "Pelmorant.App/shell/StateIcons.h"
#include "Pelmorant.App/shell/TrayCommands.h"
#include "Pelmorant.App/shell/ViewModelFollower.h"
#include "Pelmorant.App/windows/MainWindow.h"
#include "engine/background/BackgroundEffect.h"
#include "engine/background/BackgroundLiveSource.h"
#include "engine/background/OnnxSegmenter.h"
#include "engine/camera/PelmorantEngine.h"
#include "engine/live/CameraLiveSource.h"
#include "engine/live/ClipLiveSource.h"
#include "engine/live/SyntheticLiveSource.h"
#include "engine/markup/MarkupRelayClient.h"
#include "engine/photo/PhotoImagingService.h"
#include "engine/photo/PhotoAiService.h"
#include "engine/photo/PhotoMarkPainter.h"
#include "engine/text/TextPaster.h"
#include "viewmodels/system/DownloadableModels.h"
#include "viewmodels/system/SystemCheck.h"
#include "viewmodels/text/SelectionRewriter.h"
#include "Pelmorant.App/shell/SavedTextPaste.h"
#include "model/rewrite/TextRewriter.h"
#include "model/addons/IAddOnStore.h"
#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "model/core/StartedOperation.h"
#include "model/core/ThreadPool.h"
#include "model/data/AppDataFolder.h"
#include "model/framing/CameraFraming.h"
#include "model/time/Clock.h"
#include "model/time/TimeProvider.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/RuntimeFolder.h"
#include "platform/core/StopSignals.h"
#include "platform/core/Threads.h"
#include "platform/desktop/CaptureExclusion.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/desktop/X11Display.h"
#include "platform/process/Programs.h"
#include "viewmodels/addons/AddOnChooser.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/camera/CameraSetup.h"
#include "viewmodels/main/IndicatorKind.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/main/Version.h"
#include "viewmodels/photo/PhotoViewModel.h"
#include "viewmodels/preferences/AppPreferences.h"
#include "viewmodels/services/InMemoryStartup.h"
#include "viewmodels/services/RunKeyStartup.h"
#include "viewmodels/services/Updater.h"

namespace pelmorant {
namespace {

// 1024 * 1024 bytes, the limit given to the rolling log.
constexpr std::uint64_t kLogLimitBytes = 1'048'576;

// One line on standard error, for whoever started the program.
void ReportToConsole(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Qt runs on X11 unless told otherwise (hotkeys and desktop windows are X11; Wayland desktops
// run us through XWayland). False when X11 is wanted and no display answers.
bool PrepareDisplay() {
  // The final 0 keeps a value that is set already, so a run started with another platform passes
  // the next test without an X11 display. It has to happen before QApplication is made, which
  // reads the variable.
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  if (std::string(std::getenv("QT_QPA_PLATFORM")) != "xcb" || CanOpenX11Display()) return true;
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY is reported as not set, just like an absent one.
  ReportToConsole(std::string("Pelmorant needs an X11 display, and none could be opened (DISPLAY is ") +
                  (display && *display ? std::string("\"") + display + "\"" : std::string("not set")) + ").");
  return false;
}

}  // namespace

// The callbacks built here capture this object while later members do not exist yet, so they may
// be stored during construction but must not be run.
ProgramRun::ProgramRun(AppOptions options, std::vector<std::string> arguments, std::filesystem::path runtimeFolder,
                       ExistenceMarker marker, Outside outside)
    : options_(std::move(options)),
      arguments_(std::move(arguments)),
      runtimeFolder_(std::move(runtimeFolder)),
      marker_(std::move(marker)),
      outside_(std::move(outside)),
      app_(std::make_shared<QtDispatcher>(),
           {.ShowErrorBox = outside_.ShowErrorBox, .Quit = [this] { app_.Forget(QuitAsync()); }}),
      border_(CreateCaptureExclusion()),
      bubble_({.Engine = [this] { return app_.Engine(); },
               .PostToUi = [this](std::function<void()> work) { app_.Ui()->Post(std::move(work)); },
               .Log = [this](const std::string& line) { app_.Log(line); },
               .LogPath = [this] { return app_.LogPath(); },
               .Quitting = [this] { return Quitting(); },
               .Window = {.Log = [this](const std::string& line) { app_.Log(line); },
                          .Exclusion = CreateCaptureExclusion(),
                          .Menu = QtBubbleMenu(app_.Ui()),
                          .MonitorLayout = {}}}),
      framing_(std::make_shared<CameraFraming>()) {
  app_.Fatal().Install();
}

ProgramRun::~ProgramRun() = default;

// Builds the parts in the order of their needs: the log before the first line is written, Screen
// Ink before Markup, which takes its address, and the window and tray before the follower and the
// engine start, which use them. Run calls it once, before the event loop turns.
void ProgramRun::Launch() {
  // Listening starts once the marker is ours, before anything else can take long.
  const std::string instance = options_.InstanceName();
  // The callback runs on the waiting thread, so it does nothing but post. A request handled before
  // the window exists has no effect, since ShowWindow tests for it.
  showRequests_.emplace("Pelmorant show request",
                        NamedEvent::Create(runtimeFolder_, SingleInstance::ShowEventName(instance)),
                        [this](const NamedEvent::Received&) { app_.Ui()->Post([this] { ShowWindow(); }); });
  app_.OpenLog(std::make_shared<RollingLog>(std::filesystem::path(options_.DataFolder) / "logs" / "app.log",
                                            kLogLimitBytes, std::make_shared<SystemTimeProvider>()));
  // Test mode relies on a section name being set: it is dereferenced here without a check.
  app_.Log("Pelmorant starting" +
           (options_.TestPattern ? " in test mode (Output Feed " + *options_.SectionName + ")" : std::string()) +
           ", data folder " + options_.DataFolder + ".");
  auto [updater, updateLine] = Updater::Create(UpdaterSettings::ForThisProgram(PELMORANT_UPDATE_URL, kVersion),
                                               std::make_shared<const HttpClient>(), pool_);
  updater_ = std::move(updater);
  app_.Log(updateLine);
  // Most entries are lookups rather than values, because the view model, the window and the paster
  // come into being later. The log path is the exception: it is read right here, so the log has to
  // be open by now.
  ink_.emplace(ScreenInkShell::Setup{
      .TestRun = options_.TestPattern,
      .Log = [this](const std::string& line) { app_.Log(line); },
      .LogPath = app_.LogPath(),
      .Ui = app_.Ui(),
      .Pool = SharedPool(),
      .Quitting = &app_.Quitting(),
      .ViewModel = [this] { return viewModel_; },
      .Paster = [this]() -> TextPaster& { return Paster(); },
      .Open =
          [this](const ScreenInkSettings& settings) {
            return ScreenInkSet::Open(settings, ScreenInkSet::OnDesktop([this](const std::string& line) {
                                        app_.Log(line);
                                      }));
          },
      .HideWindow =
          [this] {
            if (!window_) return;
            window_->Window().hide();
            window_->UpdatePreviewVisibility();
          },
      .ShowWindow = [this] { ShowWindow(); },
      .OpenInPhoto = [this](const std::string& path) { return OpenInPhotoAsync(path); }});
  // Markup keeps the address of the object inside the optional, so Screen Ink must not be emplaced
  // again or reset while Markup is in use.
  markup_.emplace(MarkupShell::Setup{
      .Log = [this](const std::string& line) { app_.Log(line); },
      .Cards = {.PostToUi = [this](std::function<void()> work) { app_.Ui()->Post(std::move(work)); },
                .Log = [this](const std::string& line) { app_.Log(line); },
                .Exclusion = CreateCaptureExclusion()},
      .Ink = &*ink_,
      .Quitting = &app_.Quitting()});
  hotkeys_.emplace(ShellHotkeys::Setup{.TestRun = options_.TestPattern,
                                       .Log = [this](const std::string& line) { app_.Log(line); },
                                       .Ui = app_.Ui(),
                                       .Pool = SharedPool(),
                                       .Quitting = &app_.Quitting(),
                                       .SetHolding = [this](bool held) { ink_->SetHolding(held); },
                                       .ScreenInk = [this](ScreenInkCommand command) { ink_->Command(command); },
                                       .Wheels = [this](const HotkeySettings& hotkeys) { ink_->SetWheels(hotkeys); },
                                       .Paster = [this]() -> TextPaster& { return Paster(); },
                                       .Rewrite = [this] {
                                         // Rewriter gives null once the quit has begun, so a
                                         // hotkey pressed then starts nothing.
                                         if (SelectionRewriter* rewriter = Rewriter()) app_.Forget(rewriter->StartAsync());
                                       }});
  // Before the engine is up there is no view model. Settings are then read as the defaults passed
  // through Valid, and a save answers false without storing anything. The lookups ask again at
  // each call, so they pick up the view model once it is there.
  rewrite_.emplace(ShellRewriter::Setup{
      .Catalog = &textCatalog_,
      .DataFolder = options_.DataFolder,
      .Log = [this](const std::string& line) { app_.Log(line); },
      .Ui = app_.Ui(),
      .Pool = SharedPool(),
      .Engine = &qml_,
      .Icon = QIcon(QPixmap::fromImage(StateIcons::ProgramImage())),
      .Paster = [this]() -> TextPaster& { return Paster(); },
      .ShowError = [this](const std::string& text) { PostErrorMessage(text); },
      .Blocked = [this] { return RewriteBlocked(); },
      .OpenSettings =
          [this] {
            if (window_) window_->OpenSystemSettings();
          },
      .CurrentSettings = [this] { return viewModel_ ? viewModel_->Rewrite() : RewriteSettings{}.Valid(); },
      .SaveSettings = [this](const RewriteSettings& settings) { return viewModel_ && viewModel_->SaveRewrite(settings); },
      .ModelName = [this] { return TextModelName(); }});
  if (updater_) {
    // Every 4 h, first 4 h after the start.
    updateTimer_.setInterval(std::chrono::hours(4));
    QObject::connect(&updateTimer_, &QTimer::timeout, [this] {
      // A tick without a view model is skipped and not made up for; the next one comes four hours
      // later. The check right after the start is made by CoreStartAsync.
      if (viewModel_ && !Quitting()) app_.Forget(viewModel_->CheckForUpdatesAsync());
    });
    updateTimer_.start();
  }
  // The bindings go into the QML engine before the main window is built on it.
  RegisterBindings(qml_, [this](const std::string& line) { app_.Log(line); });
  window_ = std::make_unique<MainWindow>(qml_, options_.TestPattern);
  // Passing true asks about unsaved photos first. The tray's quit does the same, while a stop
  // signal and the fatal-error path take the overload that does not ask.
  window_->QuitRequested.Subscribe([this] { app_.Forget(QuitAsync(true)); });
  window_->RetryRequested.Subscribe([this] { app_.Forget(StartEngineAsync()); });
  window_->CameraRetryRequested.Subscribe([this] { app_.Forget(RetryCameraInstallAsync()); });
  LinkMainWindowToScreenInk(*window_);
  tray_.emplace(instance, [this](const std::string& line) { app_.Log(line); });
  tray_->SetCommandHandler([this](int command) { OnTrayCommand(command); });
  follower_.emplace(ViewModelFollower::Shell{
      .Tray = &*tray_,
      .Border = &border_,
      .Log = [this](const std::string& line) { app_.Log(line); },
      .Quitting = [this] { return Quitting(); },
      .ShowStateIcon =
          [this](IndicatorKind state) { window_->SetStateIcon(StateIcons::For(static_cast<std::int32_t>(state))); }});
  // The loader looks up the model folder when it is called, not here: the add-on catalogue is made
  // later, in CoreStartAsync.
  background_ = BackgroundEffect::Create([this] { return OnnxSegmenter::Load(AddOnFolder("ai")); },
                                         [this](const std::string& line) { app_.Log(line); }, SharedPool());
  trayCommands_.emplace("Pelmorant tray commands",
                        NamedEvent::Create(runtimeFolder_, SingleInstance::TrayCommandsName(instance)),
                        [this](const NamedEvent::Received& received) {
                          // The commands are copied into the posted work, because the received
                          // object is a reference that belongs to the waiting thread and may be
                          // gone when the UI thread gets to them.
                          app_.Ui()->Post([this, commands = received.Commands] {
                            for (const int command : commands) OnTrayCommand(command);
                          });
                        });
  // Stands until the view model is attached and the follower draws the real state, or until a
  // failed start replaces it.
  tray_->Update(StateIcons::For(static_cast<std::int32_t>(IndicatorKind::CameraUnavailable)), "Pelmorant: starting");
  if (!options_.Minimized) window_->ShowAndActivate();
  // The start runs as a coroutine, so Launch can return and the event loop can serve the window
  // meanwhile.
  app_.Forget(StartEngineAsync());
}

int ProgramRun::Run() {
  Launch();
  stopSignals_ = StartNamedThread("Pelmorant stop signals", ThreadPriority::Normal, [this](std::stop_token stop) {
    // Logout sends SIGTERM: both signals quit without asking.
    while (!stop.stop_requested()) {
      // The wait gives up every 500 ms so that the loop sees a stop request; the join after the
      // event loop can therefore take up to about half a second. A second signal during the quit
      // is harmless, as QuitAsync lets one caller through.
      if (StopSignals::WaitForOne(std::chrono::milliseconds(500)))
        app_.Ui()->Post([this] { app_.Forget(QuitAsync()); });
    }
  });
  const int code = QApplication::exec();
  stopSignals_.request_stop();
  if (stopSignals_.joinable()) stopSignals_.join();
  // Work left running past the quit's limit may still touch what the run holds: end the
  // process without letting any of it go.
  if (quitSteps_.LeftWorkRunning()) std::_Exit(code);
  return code;
}

void ProgramRun::OnTrayCommand(int command) {
  // Commands are dropped once the quit has begun, because its steps take down the very parts these
  // callbacks reach for.
  if (Quitting()) return;
  RunTrayCommand(command, {.TestRun = options_.TestPattern,
                           .Log = [this](const std::string& line) { app_.Log(line); },
                           .Ui = app_.Ui(),
                           .ShowWindow = [this] { ShowWindow(); },
                           .ViewModel = [this] { return viewModel_; },
                           .Quit = [this] { app_.Forget(QuitAsync(true)); },
                           .SyntheticSource = [this] { return synthetic_.lock(); },
                           .StartHoldPoll = [this](const HotkeySettings& hotkeys) { hotkeys_->StartHoldPoll(hotkeys); },
                           .PasteText =
                               [this](std::int32_t number) {
                                 PasteSavedText(number, viewModel_, Paster(), app_.Ui(), &app_.Quitting());
                               },
                           .Rewrite =
                               [this] {
                                 if (SelectionRewriter* rewriter = Rewriter()) app_.Forget(rewriter->StartAsync());
                               },
                           .Ink = [this] { return ink_->Ink(); },
                           .OpenedInk = [this] { return ink_->Opened(); }});
}

TextPaster& ProgramRun::Paster() {
  // Made at the first use and kept. There is no lock around the test, so callers have to be on one
  // thread.
  if (!paster_) {
    paster_ = std::make_unique<TextPaster>(
        *app_.Ui(), [this](const std::string& line) { app_.Log(line); },
        [this](const std::string& text) { PostErrorMessage(text); });
  }
  return *paster_;
}

void ProgramRun::PostErrorMessage(const std::string& text) {
  // Posting lets any thread report an error. Whether there is a view model, and whether the
  // program is quitting, is tested when the work runs rather than when it is posted, and the text
  // is dropped if either stands in the way.
  app_.Ui()->Post([this, text] {
    if (viewModel_ && !Quitting()) viewModel_->SetErrorMessage(text);
  });
}

RewriteBlock ProgramRun::RewriteBlocked() const { return TextRewriter::Blocked(textCatalog_.IsReady()); }

std::optional<std::string> ProgramRun::TextModelName() const {
  const std::optional<TextModel> model = textCatalog_.Choose();
  return model ? std::optional<std::string>(model->Name()) : std::nullopt;
}

SelectionRewriter* ProgramRun::Rewriter() {
  // Callers have to test the result: it is null before Launch has made the rewriter and from the
  // start of the quit on.
  if (Quitting() || !rewrite_) return nullptr;
  return &rewrite_->Rewriter();
}

std::vector<std::shared_ptr<SystemCheckRow>> ProgramRun::SystemRowsWithModels() {
  // The rows are measured first and then given their download actions. Launch must have run, since
  // the rewriter's client is taken from it. Measure reads the computer anew at each call, so a
  // finished download can show in the rows.
  std::vector<std::shared_ptr<SystemCheckRow>> rows = SystemCheck::Run(SystemCheck::ThisComputer(textCatalog_));
  DownloadableModels::Attach(rows, textCatalog_,
                             {.Client = rewrite_->Client(),
                              .Pool = &pool_,
                              .StopTextServer = [this] { rewrite_->StopServer(); },
                              .Measure = [this] { return SystemCheck::ThisComputer(textCatalog_); },
                              .RuntimeSupportFolder = std::nullopt});
  return rows;
}

// Brings the main window forward.
void ProgramRun::ShowWindow() {
  if (window_ && !Quitting()) window_->ShowAndActivate();
}

Task<> ProgramRun::OpenInPhotoAsync(std::string path) {
  if (!window_ || Quitting()) co_return;
  Task<> opening = window_->OpenInPhotoAsync(std::move(path));
  co_await std::move(opening);
}

std::shared_ptr<ILiveSource> ProgramRun::MakeLiveSource(const Result<AppPreferences>& preferences) {
  // A test clip counts only together with the test pattern. With both, the clip plays; with the
  // pattern alone, the synthetic source does; without the pattern, a camera is used even if a clip
  // is named.
  if (options_.TestPattern && options_.TestClip) return std::make_shared<ClipLiveSource>(*options_.TestClip);
  if (options_.TestPattern) {
    auto synthetic = std::make_shared<SyntheticLiveSource>();
    // Only a weak reference is kept, so the source lives as long as its user holds it and the tray
    // command's lock gives null afterwards.
    synthetic_ = synthetic;
    return synthetic;
  }
  // Preferences that did not load mean the system's default camera.
  const std::optional<std::string> saved = preferences.Ok() ? preferences.Value().LiveSource : std::nullopt;
  return std::make_shared<CameraLiveSource>(outside_.Cameras(),
                                            CameraLiveSource::RequestFor(saved.value_or(std::string())),
                                            [this](const std::string& line) { app_.Log(line); });
}

// Whether the installed virtual camera can be used (never in test runs, which make none).
Task<bool> ProgramRun::EnsureCameraAsync() {
  if (options_.TestPattern) co_return false;
  // Made at the first start and kept for later ones and for Try again. In a test run it stays
  // null, which RetryCameraInstallAsync and the view model have to cope with.
  if (!setup_) {
    installer_ = std::make_shared<AppCameraInstaller>(
        CameraInstall(CameraInstallLocations::ForThisProgram(), Elevation()), pool_);
    setup_ = std::make_shared<CameraSetup>(installer_, *app_.Ui());
  }
  const bool usable = co_await setup_->EnsureAtStartAsync(true);
  if (setup_->Notice()) app_.Log("Camera install: " + *setup_->Notice());
  if (!usable) {
    app_.Log(
        "Starting without the virtual camera: the camera is not installed, or too old to read this version's "
        "feed.");
  }
  // Both must hold: the setup calls the camera usable, and the installer can name an installed
  // version. The answer decides whether the engine is asked to create a virtual camera.
  co_return usable && installer_->InstalledVersion().has_value();
}

// Starts the engine unless a start runs already, which the caller then joins.
Task<> ProgramRun::StartEngineAsync() {
  // A start still under way is joined, so pressing Retry twice does not start two engines. A
  // finished one, failed or not, is replaced; if an engine is there already, CoreStartAsync
  // returns at once.
  if (start_->Done()) start_ = StartedOperation::Start(GuardedStartAsync());
  return start_->JoinAsync(*app_.Ui());
}

// The start, whose every failure is shown rather than thrown.
Task<> ProgramRun::GuardedStartAsync() {
  std::exception_ptr failure;
  try {
    co_await CoreStartAsync();
  } catch (...) {
    // C++ allows no co_await inside a handler, so the exception is kept and the cleanup, which has
    // to wait for the engine, follows below.
    failure = std::current_exception();
  }
  if (!failure) co_return;
  app_.Log("Engine start failed unexpectedly: " + DescribeException(failure));
  border_.Hide();
  if (const std::shared_ptr<PelmorantEngine> engine = app_.Engine()) {
    // The engine and the view model are taken out of reach before the wait, during which the event
    // loop runs on and callbacks may ask for them. The local pointer keeps the engine alive until
    // it is disposed.
    app_.SetEngine(nullptr);
    viewModel_.reset();
    co_await engine->DisposeAsync().WaitAsync(*app_.Ui());
  }
  ShowStartupError("Pelmorant could not start: " + ExceptionMessage(failure));
}

void ProgramRun::ShowStartupError(const std::string& message) {
  window_->ShowStartupError(message);
  tray_->Update(StateIcons::For(static_cast<std::int32_t>(IndicatorKind::CameraUnavailable)),
                "Pelmorant: not running (see the window)");
}

Task<> ProgramRun::CoreStartAsync() {
  if (app_.Engine() || !window_ || Quitting()) co_return;
  window_->ShowStarting();
  // The pool outlives the catalogue, which the quit stops first.
  if (!addOns_) addOns_ = app_.NewAddOns(options_.DataFolder, PELMORANT_ADDONS_URL, SharedPool());
  // A test run or a minimised start does not stop for the chooser. Otherwise the start is
  // suspended here until the user is done or the quit abandons the chooser, hence the test for
  // quitting right after.
  if (!options_.TestPattern && !options_.Minimized && AddOnChooser::IsNeeded(options_.DataFolder, *addOns_)) {
    chooser_ = AddOnChooser::Create(addOns_, options_.DataFolder);
    window_->ShowAddOnChooser(chooser_);
    co_await chooser_->FinishedAsync();
    chooser_.reset();
    if (Quitting()) co_return;
    window_->ShowStarting();
  }
  const Result<AppPreferences> preferences = AppPreferences::TryLoad(options_.DataFolder);
  if (preferences.Ok() && preferences.Value().PersonaOn) {
    app_.Log("Persona was on at the last close, but this build does not offer it: starting on the camera.");
  }
  if (preferences.Ok()) {
    // A saved value outside the range is pulled to the nearest end: -5 becomes 0, and anything
    // above the maximum becomes the maximum.
    background_->SetBlurStrength(std::clamp(preferences.Value().BlurStrength, 0, BackgroundEffect::kMaxBlurStrength));
  }
  // The chosen source is wrapped so that its pictures go through the background effect and the
  // framing. Both objects are shared with the engine adapter, so what is changed there acts on the
  // source that is running.
  const std::shared_ptr<ILiveSource> liveSource =
      std::make_shared<BackgroundLiveSource>(MakeLiveSource(preferences), background_, framing_);
  EngineOptions options;
  options.DataFolder = options_.DataFolder;
  options.SectionName = options_.SectionName;
  // Awaited before the engine starts, because the options are fixed by then. A camera installed
  // later is added through RetryCameraInstallAsync.
  options.CreateVirtualCamera = co_await EnsureCameraAsync();
  const PelmorantEngine::Log log = [this](const std::string& line) { app_.Log(line); };
  // Starting takes place on the pool so that the window stays responsive. The lambda may hold the
  // locals by reference because this coroutine is suspended, with its frame intact, until the work
  // has ended.
  const EngineStartResult started = co_await RunOffThread<EngineStartResult>(
      pool_, *app_.Ui(), [&] { return outside_.StartEngine(options, liveSource, log); });
  // A start that fails with an answer ends here and can be retried from the window; one that
  // throws is handled by GuardedStartAsync.
  if (!started.Engine) {
    const std::string error = started.Error.value_or("The camera engine did not start.");
    app_.Log("Engine did not start: " + error);
    ShowStartupError(error);
    co_return;
  }
  // Stored before the test for quitting below: the quit waits for this start and then stops
  // whatever engine it finds here. Returning without storing it would leave the engine running
  // undisposed.
  app_.SetEngine(started.Engine);
  // Weakly: the framing belongs to the Live Source the engine holds.
  framing_->SetFaceProvider([weak = std::weak_ptr<PelmorantEngine>(started.Engine)] {
    const std::shared_ptr<PelmorantEngine> engine = weak.lock();
    return engine ? engine->LatestLiveSighting() : std::nullopt;
  });
  if (Quitting()) co_return;
  started.Engine->Error.Subscribe([this](const EngineMessage& message) { app_.Log(message.Text); });
  co_await AttachViewModelAsync(started.Engine);
  app_.Log(std::string("Engine started (Pelmorant ") + kVersion + "): Live Source " + liveSource->Name() +
           ", virtual camera " + (started.Engine->HasVirtualCamera() ? "True" : "False") + ".");
  ReportToConsole("Pelmorant is running: Output Feed " + started.Engine->FeedName() + ", virtual camera " +
                  (started.Engine->HasVirtualCamera() ? "on" : "off") + ". SIGINT or SIGTERM ends it.");
  app_.Forget(viewModel_->CheckForUpdatesAsync());
}

// The folder of the add-on `id`: where it is installed, else where it would be.
std::filesystem::path ProgramRun::AddOnFolder(const std::string& id) const {
  // There is no catalogue before the first start; the path is then built from the data folder, so
  // "ai" gives AddOns/ai below it. The same path serves for an add-on that is not installed.
  if (const AddOn* addOn = addOns_ ? addOns_->Find(id) : nullptr) {
    if (std::optional<std::filesystem::path> folder = addOns_->Store().Folder(*addOn)) return *folder;
  }
  return std::filesystem::path(options_.DataFolder) / "AddOns" / id;
}

// The aliasing constructor with an empty owner makes a pointer that refers to the pool without
// owning it. Copies keep no count and do not delete it, so whoever holds one must be finished with
// it before this run is destroyed.
std::shared_ptr<IExecutor> ProgramRun::SharedPool() { return std::shared_ptr<IExecutor>(std::shared_ptr<IExecutor>(), &pool_); }

// Builds the main view model over the running engine, hands it its services and follows it.
Task<> ProgramRun::AttachViewModelAsync(std::shared_ptr<PelmorantEngine> engine) {
  const std::filesystem::path dataFolder = options_.DataFolder;
  const std::filesystem::path programFolder = CurrentProgram().parent_path();
  const auto log = [this](const std::string& line) { app_.Log(line); };
  auto host = std::make_shared<EngineAdapter>(EngineAdapter::Setup{
      .Engine = engine,
      .TestRun = options_.TestPattern,
      .TestClip = options_.TestClip ? std::optional<std::filesystem::path>(*options_.TestClip) : std::nullopt,
      .DataFolder = dataFolder,
      .ProgramFolder = programFolder,
      .Background = background_,
      .Framing = framing_,
      .Cameras = outside_.Cameras(),
      .Pool = SharedPool(),
      .AppLog = log,
      .BackgroundModelFolder = [this] { return AddOnFolder("ai"); }});
  std::shared_ptr<IStartupRegistration> startup;
  if (options_.TestPattern) {
    // Test runs get the in-memory registration, so trying the setting there leaves the user's own
    // startup entry alone.
    startup = std::make_shared<InMemoryStartup>(log);
  } else {
    startup = std::make_shared<RunKeyStartup>(RunKeyStartup::ForThisUser());
  }
  std::shared_ptr<MainViewModel> viewModel = MainViewModel::Create(
      host, startup, dataFolder, programFolder, std::make_shared<SystemTimeProvider>(), app_.Ui(), SharedPool());
  viewModel->SetLog(log);
  viewModel->SetEditEngine(std::make_shared<EditEngineAdapter>(pool_, clock_, log));
  viewModel->SetVideoBlurrer(std::make_shared<VideoBlurrerAdapter>(pool_, clock_));
  viewModel->SetVideoShrinker(std::make_shared<VideoShrinkerAdapter>(pool_, clock_));
  viewModel->SetSoundLevels(std::make_shared<SoundLevelsAdapter>(pool_));
  viewModel->SetAddOns(addOns_);
  // This is null in a test run, and so is the updater on the next line when none was created, so
  // both setters have to accept null.
  viewModel->SetCamera(setup_);
  viewModel->SetUpdater(updater_);
  viewModel->SetPersona(nullptr, PersonaRestore{});
  viewModel->SetPhotoImaging(std::make_shared<PhotoImagingService>(pool_, *app_.Ui(), clipboard_));
  viewModel->SetPhotoMarkRenderer(std::make_shared<PhotoMarkPainter>());
  viewModel->SetPhotoAi(std::make_shared<PhotoAiService>([this] { return AddOnFolder("ai"); }, pool_));
  // The picture and recording service. In a test run it gets a recordings folder under the data
  // folder, which keeps test output out of the user's Videos folder. The part of the screen is
  // chosen through Screen Ink, so that has to exist first.
  viewModel->SetScreenCapture(
      std::make_shared<ScreenCaptureService>(ScreenCaptureService::Setup{
          .WriteLog = log,
          .ChoosePart = [this] { return ink_->ChoosePartOfScreen(); },
          .ShowPickerWindow =
              [this](std::shared_ptr<CapturePickerViewModel> picker) {
                CapturePickerWindow::Show(qml_, std::move(picker), &window_->Window(), app_.Ui(), SharedPool(),
                                          [this](const std::string& line) { app_.Log(line); });
              },
          .TestFolder =
              options_.TestPattern ? std::optional<std::string>((dataFolder / "recordings").string()) : std::nullopt,
          .DefaultFolder = (KnownFolders::Videos() / "Pelmorant").string(),
          .Ui = app_.Ui(),
          .Pool = SharedPool()}),
      nullptr);
  viewModel->SetMarkupServices(
      std::make_shared<MarkupRelayClient>(MarkupRelayClient::FromEnvironment(log), log),
      std::make_shared<MarkupPicturesService>(log));
  // Snapshots follow the same rule as recordings: a test run writes below its data folder, any
  // other run to Pelmorant in the user's Pictures folder.
  viewModel->SetDefaultSnapshotFolder(
      (options_.TestPattern ? dataFolder / "snapshots" : KnownFolders::Pictures() / "Pelmorant").string());
  viewModel->SetSystemRows(SystemRowsWithModels());
  // Given as a question rather than an answer, since a model downloaded while the program runs
  // changes it. The model name below is asked for in the same way.
  viewModel->SetRewriteBlocked([this] { return RewriteBlocked(); });
  viewModel->SetTextModelName([this] { return TextModelName(); });
  viewModel->RewriteRequested.Subscribe([this] {
    if (SelectionRewriter* rewriter = Rewriter()) rewriter->OpenEmpty();
  });
  // Set before the subscription and before InitializeAsync, because OnViewModelChanged ignores
  // changes while this member is null. Changes raised during initialisation thus reach the tray
  // and the border already.
  viewModel_ = viewModel;
  viewModel->SubscribePropertyChanged(
      [this](Observable&, const PropertyChangedEventArgs& args) { OnViewModelChanged(args.PropertyName); });
  // The member is looked up at each error, so after a failed start, which resets it, the bar does
  // nothing instead of using a view model that was given up.
  app_.SetErrorBar([this](const std::string& text) {
    if (viewModel_) viewModel_->ShowError(text);
  });
  // The parts below read the view model's state once and then follow its changes, so they are
  // attached after initialisation rather than before.
  co_await viewModel->InitializeAsync();
  engine->SetWatchFace(viewModel->WatchesFace());
  // What the engine could not load at its start, the settings last, so that theirs shows.
  for (const std::optional<std::string>& failure : {engine->LibraryLoadFailure(), engine->SettingsLoadFailure()}) {
    if (failure) viewModel->SetErrorMessage(*failure);
  }
  viewModel->ScreenInkRequested.Subscribe([this](ScreenInkCommand command) { ink_->Requested(command); });
  ink_->Apply(viewModel->ScreenInk());
  markup_->Attach(viewModel);
  hotkeys_->Attach(viewModel, *engine);
  window_->Attach(viewModel, engine);
  // Pushed once by hand: a property that kept its value during initialisation has raised no
  // change, and the tray would still say that the program is starting.
  follower_->UpdateTray(TrayState::Of(*viewModel));
  follower_->UpdateStandInBorder(viewModel->ShowStandInBorder(),
                                 [this](std::string text) { viewModel_->ShowError(std::move(text)); });
}

// Keeps the tray, the border and face watching in step with the view model.
void ProgramRun::OnViewModelChanged(std::string_view property) {
  // Markup is told of every property before the test below, as it keeps a pointer of its own to
  // the view model and picks out what concerns it.
  if (markup_) markup_->OnViewModelChanged(property);
  // The view model is absent after a failed start, and the follower is gone once the quit has
  // removed the tray icon.
  if (!viewModel_ || !follower_) return;
  // One property may concern several parts, so each listed part is brought up to date in turn.
  for (const FollowedPart part : ViewModelFollower::PartsFollowing(property)) {
    switch (part) {
      case FollowedPart::Tray:
        follower_->UpdateTray(TrayState::Of(*viewModel_));
        break;
      case FollowedPart::StandInBorder:
        follower_->UpdateStandInBorder(viewModel_->ShowStandInBorder(),
                                       [this](std::string text) { viewModel_->ShowError(std::move(text)); });
        break;
      case FollowedPart::FaceWatching:
        // The engine can be gone while the view model still lives: the quit clears it several
        // steps before the end.
        if (const std::shared_ptr<PelmorantEngine> engine = app_.Engine())
          engine->SetWatchFace(viewModel_->WatchesFace());
        break;
      case FollowedPart::Bubble:
        bubble_.Update(viewModel_);
        break;
      case FollowedPart::BubbleInputs:
        bubble_.FollowInputs(*viewModel_);
        break;
      case FollowedPart::ScreenInk:
        ink_->Apply(viewModel_->ScreenInk());
        break;
    }
  }
}

// The camera notice's Try again.
Task<> ProgramRun::RetryCameraInstallAsync() {
  if (!setup_) {
    app_.Log("Camera install, tried again: ");
    co_return;
  }
  if (!co_await setup_->RetryAsync()) {
    app_.Log("Camera install, tried again: " + setup_->Notice().value_or(std::string()));
    co_return;
  }
  app_.Log("Camera installed after Try again.");
  const std::shared_ptr<PelmorantEngine> engine = app_.Engine();
  // Without an engine there is nothing to add the camera to; the next start checks the install by
  // itself. With one running, the camera is created in place, so the user need not restart.
  if (!engine) co_return;
  // The lambda holds the engine by shared pointer, so the object stays alive for the pool's call
  // even if the quit lets go of it meanwhile.
  const Result<> recreated =
      co_await RunOffThread<Result<>>(pool_, *app_.Ui(), [engine] { return engine->RecreateVirtualCamera(); });
  if (recreated.Ok()) {
    app_.Log("Virtual camera created after the camera install.");
    co_return;
  }
  app_.Log(*recreated.Error());
  if (viewModel_) viewModel_->SetErrorMessage(*recreated.Error());
}

// A quit request: none while a confirmation is open or the quit runs.
Task<> ProgramRun::QuitAsync(bool confirm) {
  // Only this overload looks at the open confirmation. A stop signal arriving while the dialog is
  // up calls the other one and quits without waiting for an answer.
  if (confirming_ || Quitting()) co_return;
  if (confirm && window_) {
    // The event loop keeps running while the dialog is awaited, so a second click on Quit gets
    // here; the flag keeps it from opening another dialog.
    confirming_ = true;
    bool goOn = false;
    try {
      goOn = co_await window_->ConfirmQuitWithUnsavedPhotosAsync();
    } catch (...) {
      // Cleared on failure too; left set, it would swallow every later request that comes this
      // way.
      confirming_ = false;
      throw;
    }
    confirming_ = false;
    if (!goOn) co_return;
  }
  co_await QuitAsync();
}

// The quit sequence, once per process: every step runs whatever the earlier ones did.
Task<> ProgramRun::QuitAsync() {
  // The exchange returns the former value: the first caller gets 0 and goes on, a later one gets 1
  // and leaves. The same flag, handed out by address in Launch, tells Screen Ink, Markup and the
  // hotkeys that the quit has begun.
  if (app_.Quitting().exchange(1) != 0) co_return;
  app_.Log("Quitting.");
  // The order of the steps matters, as the notes below tell. The lambdas are coroutines that reach
  // this object through the lambda itself, so the list must stay alive in RunAsync until they have
  // finished.
  std::vector<QuitStep> steps;
  // The window goes before the text server that the next step stops. Both steps test the rewriter,
  // which exists only after Launch has got that far.
  steps.push_back({.Name = "closing the rewrite window", .Run = [this]() -> Task<> {
                     if (rewrite_) co_await rewrite_->CloseWindowAsync();
                   }});
  steps.push_back({.Name = "stopping the text server", .Run = [this]() -> Task<> {
                     if (rewrite_) rewrite_->DisposeServer();
                     co_return;
                   }});
  steps.push_back({.Name = "preparing the main window", .Run = [this]() -> Task<> {
                     if (window_) window_->PrepareToQuit();
                     co_return;
                   }});
  steps.push_back({.Name = "closing the Bubble", .Run = [this]() -> Task<> {
                     bubble_.Close();
                     co_return;
                   }});
  steps.push_back({.Name = "letting the Stand-In border go", .Run = [this]() -> Task<> {
                     border_.Hide();
                     co_return;
                   }});
  // The follower reports straight to Screen Ink, not by way of the UI thread, so it goes before
  // Screen Ink is closed.
  steps.push_back({.Name = "letting the shared window go", .Run = [this]() -> Task<> {
                     markup_->DisposeFollower();
                     co_return;
                   }});
  steps.push_back({.Name = "stopping Markup", .Run = [this]() -> Task<> {
                     markup_->StopMarkup();
                     co_return;
                   }});
  steps.push_back({.Name = "stopping the Markup request timer", .Run = [this]() -> Task<> {
                     markup_->StopTimer();
                     co_return;
                   }});
  steps.push_back({.Name = "closing the Markup cards", .Run = [this]() -> Task<> {
                     markup_->DisposeCards();
                     co_return;
                   }});
  // Closed here but disposed of in a later step, once the hotkeys, whose callbacks call into it,
  // have been let go.
  steps.push_back({.Name = "closing Screen Ink", .Run = [this]() -> Task<> {
                     ink_->Close();
                     co_return;
                   }});
  steps.push_back({.Name = "stopping the hold poll", .Run = [this]() -> Task<> {
                     hotkeys_->StopHoldPoll();
                     co_return;
                   }});
  steps.push_back({.Name = "releasing the screen recording hotkey", .Run = [this]() -> Task<> {
                     hotkeys_->StopRegistering();
                     co_return;
                   }});
  // Comes well before the engine is stopped, and is awaited, so the recording is finished while
  // the parts around it still stand. Without a view model there can be no recording to stop.
  steps.push_back({.Name = "stopping the screen recording", .Run = [this]() -> Task<> {
                     if (!viewModel_) co_return;
                     const std::optional<std::string> saved = co_await viewModel_->StopScreenRecordingForQuit();
                     if (saved) app_.Log("Screen recording saved at Quit: " + *saved);
                   }});
  steps.push_back(EditQuitStep([this]() -> Task<> {
    if (viewModel_) co_await viewModel_->ShutDownEditAsync();
  }));
  steps.push_back({.Name = "stopping the add-on downloads", .Run = [this]() -> Task<> {
                     if (addOns_) co_await addOns_->StopAsync();
                   }});
  // Must come before the wait for the engine start: that start may be suspended on this very
  // chooser, and the wait would then have nothing to end it.
  steps.push_back({.Name = "abandoning the add-on chooser", .Run = [this]() -> Task<> {
                     if (chooser_) chooser_->Abandon();
                     co_return;
                   }});
  // An engine still being started is not stored yet. Waiting lets the start either store it or
  // fail, so the next step does not overlook it.
  steps.push_back({.Name = "waiting for the engine start",
                   .Run = [this]() -> Task<> { co_await start_->JoinAsync(*app_.Ui()); }});
  steps.push_back({.Name = "stopping the engine", .Run = [this] { return StopEngineAsync(); }});
  steps.push_back({.Name = "letting the hotkeys go", .Run = [this]() -> Task<> {
                     hotkeys_->Dispose();
                     co_return;
                   }});
  // Gives its own text for a failure, and asks for the message alone.
  steps.push_back({.Name = "disposing Screen Ink",
                   .Run = [this]() -> Task<> {
                     ink_->Dispose();
                     co_return;
                   },
                   .FailureText = "Screen Ink did not close cleanly: ",
                   .MessageOnly = true});
  // After the engine, because the Live Source the engine holds draws on this effect.
  steps.push_back({.Name = "letting the background effect go", .Run = [this]() -> Task<> {
                     background_->Dispose();
                     co_return;
                   }});
  steps.push_back({.Name = "letting Photo's AI models go", .Run = [this]() -> Task<> {
                     if (viewModel_ && viewModel_->HasPhoto()) viewModel_->Photo()->ReleaseModels();
                     co_return;
                   }});
  steps.push_back({.Name = "stopping the update timer", .Run = [this]() -> Task<> {
                     updateTimer_.stop();
                     co_return;
                   }});
  // False means that the program is not started again after the update.
  steps.push_back({.Name = "handing the update over", .Run = [this]() -> Task<> {
                     ApplyUpdateAtExit(false);
                     co_return;
                   }});
  // The command thread goes first so that no new commands arrive, then the follower, which holds
  // the tray icon's address, and the icon itself last.
  steps.push_back({.Name = "removing the tray icon", .Run = [this]() -> Task<> {
                     trayCommands_.reset();
                     follower_.reset();
                     tray_.reset();
                     co_return;
                   }});
  // From the release on, another run can take the marker and become the first instance. This is
  // why it stands near the end, after the engine, the hotkeys and the tray, and why this run stops
  // listening for show requests before it lets go.
  steps.push_back({.Name = "releasing the single-instance mutex", .Run = [this]() -> Task<> {
                     showRequests_.reset();
                     marker_.Release();
                     co_return;
                   }});
  // Closing the window does not end the event loop, because RunProgram turned that off; the exit
  // call below does.
  steps.push_back({.Name = "closing the main window", .Run = [this]() -> Task<> {
                     if (window_) window_->Window().close();
                     co_return;
                   }});
  co_await quitSteps_.RunAsync(std::move(steps));
  app_.Log("Quit: done.");
  ReportToConsole("Pelmorant stopped.");
  // Makes exec in Run return 0, after which Run joins the signal thread and decides how the
  // process ends.
  QApplication::exit(0);
}

Task<> ProgramRun::StopEngineAsync() {
  const std::shared_ptr<PelmorantEngine> engine = app_.Engine();
  if (!engine) co_return;
  // Only noted here; whether the recording is kept is settled by the engine as it is disposed.
  if (engine->IsRecording()) {
    app_.Log(
        "A recording was in progress at Quit: the engine finishes it if it is long enough, otherwise discards it.");
  }
  // Asked before the disposal, since the log line below needs to know what the engine held while
  // it ran.
  const bool heldCamera = engine->HasVirtualCamera();
  co_await engine->DisposeAsync().WaitAsync(*app_.Ui());
  app_.SetEngine(nullptr);
  app_.Log(std::string("Engine stopped: ") + (heldCamera ? "virtual camera removed, " : "") +
           "Live Source released.");
}

// Hands a downloaded update to the update hook, which applies it once this process has ended.
void ProgramRun::ApplyUpdateAtExit(bool restart) {
  if (!updater_) return;
  try {
    if (updater_->ApplyAtExit(restart, Updater::RestartArguments(arguments_))) {
      app_.Log(restart ? "Update: applying after exit, then restarting." : "Update: applying after exit.");
    }
  } catch (const std::exception& error) {
    // A failure is logged and goes no further, so the quit carries on with its next step.
    app_.Log(std::string("Update not applied at exit (the next start applies it): ") + error.what());
  }
}

// Returns 1 when no X11 display answers or the options are wrong, 0 when another run of the
// instance is already there, and otherwise the event loop's exit code.
int RunProgram(int argc, char** argv) {
  if (!PrepareDisplay()) return 1;
  // Before any thread starts, so that only the run's own wait takes the stop signals.
  StopSignals::Block();
  QApplication application(argc, argv);
  // The program lives on in the tray with its window hidden, so hiding or closing the last window
  // must not end the event loop.
  QApplication::setQuitOnLastWindowClosed(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  Result<AppOptions> options = AppOptions::Parse(arguments, AppDataFolder::Default());
  if (!options.Ok()) {
    ShowErrorBox(*options.Error());
    return 1;
  }
  // A second run of the same instance only brings the first one's window forward, and writes
  // nothing to the log.
  const std::filesystem::path runtimeFolder = RuntimeFolder::Default();
  std::optional<ExistenceMarker> marker = SingleInstance::Take(runtimeFolder, options.Value().InstanceName());
  if (!marker) return 0;
  // The marker moves into the run and is held until the quit releases it, so no second instance
  // can start meanwhile. The empty braces leave the outside functions at their defaults.
  ProgramRun run(std::move(options).Value(), arguments, runtimeFolder, std::move(*marker), {});
  return run.Run();
}

}  // namespace pelmorant
