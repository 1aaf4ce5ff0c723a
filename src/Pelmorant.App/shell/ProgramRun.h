#pragma once

#include <QQmlEngine>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Pelmorant.App/services/QtClipboard.h"
#include "Pelmorant.App/shell/App.h"
#include "Pelmorant.App/shell/AppOptions.h"
#include "Pelmorant.App/shell/BubbleFollower.h"
#include "Pelmorant.App/shell/ErrorBox.h"
#include "Pelmorant.App/shell/MarkupShell.h"
#include "Pelmorant.App/shell/NamedEventThread.h"
#include "Pelmorant.App/shell/QuitSteps.h"
#include "Pelmorant.App/shell/ScreenInkShell.h"
#include "Pelmorant.App/shell/ShellHotkeys.h"
#include "Pelmorant.App/shell/ShellRewriter.h"
#include "Pelmorant.App/shell/SingleInstance.h"
#include "Pelmorant.App/shell/StandInBorderWindow.h"
#include "Pelmorant.App/shell/ViewModelFollower.h"
#include "engine/camera/PelmorantEngine.h"
#include "model/core/Result.h"
#include "model/core/StartedOperation.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "model/models/ModelsFolder.h"
#include "model/models/TextCatalog.h"
#include "model/time/Clock.h"
#include "platform/camera/CameraDevices.h"
#include "platform/desktop/TrayIcon.h"

namespace pelmorant {

class AddOnChooser;
class AddOns;
class AppCameraInstaller;
class BackgroundEffect;
class CameraFraming;
class CameraSetup;
class ILiveSource;
class MainViewModel;
class MainWindow;
class SelectionRewriter;
class SystemCheckRow;
class SyntheticLiveSource;
class TextPaster;
class Updater;
struct AppPreferences;

// The program's normal run, in the system tray: checks for an X11 display (Qt runs on xcb unless
// QT_QPA_PLATFORM names another platform), reads the command line, opens the log, shows the
// tray icon and runs the camera engine until the quit (the tray's Quit, SIGTERM or SIGINT).
// Returns the exit code.
int RunProgram(int argc, char** argv);

// Everything one run of the program holds, in the order it is made and (reversed) let go: the
// launch, the engine start with its Retry, following the main view model, and the quit. On the
// UI thread, which runs a QApplication's event loop.
class ProgramRun {
 public:
  // What the run reaches outside the program through; the program's own unless a test gives
  // others.
  struct Outside {
    // Starts the engine; blocks, on the pool.
    std::function<EngineStartResult(const EngineOptions&, std::shared_ptr<ILiveSource>, PelmorantEngine::Log)>
        StartEngine = [](const EngineOptions& options, std::shared_ptr<ILiveSource> source, PelmorantEngine::Log log) {
          return PelmorantEngine::StartAsync(options, std::move(source), std::move(log));
        };
    // The cameras the Live Source and the engine host choose from.
    std::function<std::shared_ptr<CameraDevices>()> Cameras = [] { return CreateV4l2CameraDevices(); };
    // The modal error box titled "Pelmorant".
    std::function<void(const std::string&)> ShowErrorBox = &pelmorant::ShowErrorBox;
  };

  // `marker` is this instance's single-instance marker, already taken.
  ProgramRun(AppOptions options, std::vector<std::string> arguments, std::filesystem::path runtimeFolder,
             ExistenceMarker marker, Outside outside);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The launch up to the engine start, which it starts without waiting for it.
  void Launch();
  // Launches and runs the event loop until the quit; returns the exit code.
  int Run();

  // Starts the engine unless a start runs already, which the caller then joins.
  Task<> StartEngineAsync();
  // A quit request: none while a confirmation is open or the quit runs.
  Task<> QuitAsync(bool confirm);
  // The quit sequence, once per process: every step runs whatever the earlier ones did.
  Task<> QuitAsync();
  // Shows the main window on the Photo tab with the picture file open there, such as a Snapshot
  // just saved; nothing while quitting or before the main window has a photo editor.
  Task<> OpenInPhotoAsync(std::string path);

  App& Application() { return app_; }
  MainWindow& Window() const { return *window_; }
  TrayIcon& Tray() { return *tray_; }
  const std::shared_ptr<MainViewModel>& ViewModel() const { return viewModel_; }
  // Whether the quit left work running past its limit (the process then ends at once).
  bool LeftWorkRunning() const { return quitSteps_.LeftWorkRunning(); }

 private:
  bool Quitting() { return app_.Quitting().load() != 0; }
  void OnTrayCommand(int command);
  // Brings the main window forward.
  void ShowWindow();
  std::shared_ptr<ILiveSource> MakeLiveSource(const Result<AppPreferences>& preferences);
  // Whether the installed virtual camera can be used (never in test runs, which make none).
  Task<bool> EnsureCameraAsync();
  // The start, whose every failure is shown rather than thrown.
  Task<> GuardedStartAsync();
  void ShowStartupError(const std::string& message);
  Task<> CoreStartAsync();
  // The folder of the add-on `id`: where it is installed, else where it would be.
  std::filesystem::path AddOnFolder(const std::string& id) const;
  std::shared_ptr<IExecutor> SharedPool();
  // Builds the main view model over the running engine, hands it its services and follows it.
  Task<> AttachViewModelAsync(std::shared_ptr<PelmorantEngine> engine);
  // Keeps the tray, the border and face watching in step with the view model.
  void OnViewModelChanged(std::string_view property);
  // The camera notice's Try again.
  Task<> RetryCameraInstallAsync();
  Task<> StopEngineAsync();
  // Hands a downloaded update to the update hook, which applies it once this process has ended.
  void ApplyUpdateAtExit(bool restart);
  // The one text paster of the run, made on first use; its errors go to the error bar.
  TextPaster& Paster();
  // Sets the main view model's error message on the UI thread; from any thread.
  void PostErrorMessage(const std::string& text);
  RewriteBlock RewriteBlocked() const;
  // The chosen text model's name, none without one.
  std::optional<std::string> TextModelName() const;
  // The one selection rewriter, made on first use; none while quitting.
  SelectionRewriter* Rewriter();
  // The system check's rows, the model rows with their download and removal controls.
  std::vector<std::shared_ptr<SystemCheckRow>> SystemRowsWithModels();

  const AppOptions options_;
  const std::vector<std::string> arguments_;
  const std::filesystem::path runtimeFolder_;
  ExistenceMarker marker_;
  const Outside outside_;
  App app_;
  SystemClock clock_;
  QuitSteps quitSteps_{clock_, *app_.Ui(), [this](const std::string& line) { app_.Log(line); }};
  bool confirming_ = false;
  std::shared_ptr<StartedOperation> start_ = StartedOperation::Completed();
  std::shared_ptr<Updater> updater_;
  std::shared_ptr<AddOns> addOns_;
  std::shared_ptr<AppCameraInstaller> installer_;
  std::shared_ptr<CameraSetup> setup_;
  QQmlEngine qml_;
  QtClipboard clipboard_;
  QTimer updateTimer_;
  std::unique_ptr<MainWindow> window_;
  std::shared_ptr<AddOnChooser> chooser_;  // while it is on screen
  StandInBorderWindow border_;
  BubbleFollower bubble_;
  std::optional<TrayIcon> tray_;
  std::optional<ViewModelFollower> follower_;  // while the tray exists
  // Shared by every Live Source of the run.
  const std::shared_ptr<CameraFraming> framing_;
  std::shared_ptr<BackgroundEffect> background_;
  std::weak_ptr<SyntheticLiveSource> synthetic_;  // test runs
  // The text models, always under the default data folder.
  const TextCatalog textCatalog_{ModelsFolder()};
  // Before the hotkeys, whose presses use it.
  std::unique_ptr<TextPaster> paster_;
  // Rewrite with AI, over the paster.
  std::optional<ShellRewriter> rewrite_;
  // Before the hotkeys and the view model, which use it.
  std::optional<ScreenInkShell> ink_;
  // After Screen Ink, to which it hands the guests' marks.
  std::optional<MarkupShell> markup_;
  // Before the view model, whose events it follows.
  std::optional<ShellHotkeys> hotkeys_;
  std::shared_ptr<MainViewModel> viewModel_;
  std::optional<NamedEventThread> showRequests_, trayCommands_;
  std::jthread stopSignals_;
  // Last, so that it is drained and joined before the rest of the run goes.
  ThreadPool pool_{2};
};

}  // namespace pelmorant
