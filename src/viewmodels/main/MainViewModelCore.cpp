// The core of the main view model: construction and the engine's events, the error bar, the
// log, the preferences, tracked work and the toast.
#include "engine/camera/PelmorantEngine.h"
#include "model/core/ExceptionText.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// Builds the view model, brings engine events to the UI thread and holds the services the other
// blocks use. Create keeps an order: Subscribe needs weak references, which work only once a
// shared pointer owns the object, so the constructor cannot subscribe. Engine handlers just post;
// the posted work refreshes the cached state_ and liveStatus_ and then announces the change.
// Failures end up in SetErrorMessage, preferences are written by SavePreferences, and Track counts
// background tasks in pending_ so that PendingWork can wait for them.
std::shared_ptr<MainViewModel> MainViewModel::Create(std::shared_ptr<IPelmorantEngine> engine,
                                                     std::shared_ptr<IStartupRegistration> startup,
                                                     std::filesystem::path dataFolder,
                                                     std::filesystem::path programFolder,
                                                     std::shared_ptr<const TimeProvider> clock,
                                                     std::shared_ptr<Dispatcher> ui, std::shared_ptr<IExecutor> pool) {
  auto viewModel =
      std::make_shared<MainViewModel>(Passkey{}, std::move(engine), std::move(startup), std::move(dataFolder),
                                      std::move(programFolder), std::move(clock), std::move(ui), std::move(pool));
  // Read after subscribing: a change between a read and the subscription would never reach the
  // view model, which would show the engine's old state until the next change.
  viewModel->Subscribe();
  viewModel->ReadEngineState();
  viewModel->MakeSavedTextRows();
  return viewModel;
}

MainViewModel::MainViewModel(Passkey, std::shared_ptr<IPelmorantEngine> engine,
                             std::shared_ptr<IStartupRegistration> startup, std::filesystem::path dataFolder,
                             std::filesystem::path programFolder, std::shared_ptr<const TimeProvider> clock,
                             std::shared_ptr<Dispatcher> ui, std::shared_ptr<IExecutor> pool)
    : engine_(std::move(engine)),
      startup_(std::move(startup)),
      dataFolder_(std::move(dataFolder)),
      programFolder_(std::move(programFolder)),
      clock_(std::move(clock)),
      ui_(std::move(ui)),
      pool_(std::move(pool)) {
  MakeHotkeyRows();
  MakePenColors();
}

// Work that a handler has already posted may still run after this; its weak reference no longer
// locks, so it does nothing.
MainViewModel::~MainViewModel() {
  PelmorantEngine& engine = Engine();
  engine.StateChanged.Unsubscribe(stateToken_);
  engine.LiveStatusChanged.Unsubscribe(liveStatusToken_);
  engine.Error.Unsubscribe(errorToken_);
  engine.PetsFollowed.Unsubscribe(petsFollowedToken_);
  if (edit_.Engine) edit_.Engine->PlaybackChanged().Unsubscribe(edit_.PlaybackToken);
}

void MainViewModel::Subscribe() {
  PelmorantEngine& engine = Engine();
  // The handlers run on the engine's threads: they touch nothing of the view model, and what
  // they post finds it through a weak reference.
  const std::weak_ptr<MainViewModel> weak = weak_from_this();
  // Captured as its own pointer, so that a handler on an engine thread need not reach through the
  // view model to post.
  const std::shared_ptr<Dispatcher> ui = ui_;
  const std::function<void()> stateChanged = [weak] {
    if (const auto self = weak.lock()) {
      // Read first, because the camera settings refresh compares the cached liveStatus_ with the
      // status it last handled.
      self->ReadEngineState();
      self->RefreshCameraSettingsIfStatusChanged();
      self->StateUpdated();
    }
  };
  const std::function<void()> liveStatusChanged = [weak] {
    if (const auto self = weak.lock()) {
      self->ReadEngineState();
      self->RefreshCameraSettingsIfStatusChanged();
      // The old explanation does not fit a new status. OnEngineError sets a fresh one if the
      // engine sends a message while the status is not Ok.
      self->liveSourceProblem_.reset();
      self->StateUpdated();
    }
  };
  stateToken_ = engine.StateChanged.Subscribe([ui, stateChanged](SwitchState) { ui->Post(stateChanged); });
  liveStatusToken_ =
      engine.LiveStatusChanged.Subscribe([ui, liveStatusChanged](LiveSourceStatus) { ui->Post(liveStatusChanged); });
  petsFollowedToken_ = engine.PetsFollowed.Subscribe([ui, weak] {
    ui->Post([weak] {
      if (const auto self = weak.lock()) self->OnPetsFollowed();
    });
  });
  errorToken_ = engine.Error.Subscribe([ui, weak](const EngineMessage& message) {
    ui->Post([weak, message] {
      if (const auto self = weak.lock()) {
        self->OnEngineError(message);
        // Face sensing may have stopped.
        self->Notify({"CanSenseFace", "FaceSensingNote", "CanToggleFollowFace", "CanToggleReactToFace",
                      "CanToggleClimbs", "CanBubbleFollowFace", "BubbleCropNote", "CanKeepFaceCentered"});
      }
    });
  });
}

// Takes the engine's state at the time the posted work runs, not the value the event carried, so
// several queued events all end at the newest state.
void MainViewModel::ReadEngineState() {
  state_ = Engine().State();
  liveStatus_ = Engine().LiveStatus();
}

void MainViewModel::PostToUi(std::function<void(MainViewModel&)> work) const {
  ui_->Post([weak = weak_from_this(), work = std::move(work)] {
    // In a const method weak_from_this gives a pointer to const, while the work may change the
    // view model; hence the cast. Work for a view model that is gone is dropped.
    if (const auto self = std::const_pointer_cast<MainViewModel>(weak.lock())) work(*self);
  });
}

SwitchState MainViewModel::State() const {
  CheckThread("State");
  return state_;
}

LiveSourceStatus MainViewModel::LiveStatus() const {
  CheckThread("LiveStatus");
  return liveStatus_;
}

const std::optional<std::string>& MainViewModel::LiveSourceProblem() const {
  CheckThread("LiveSourceProblem");
  return liveSourceProblem_;
}

// A Problem goes to the error bar and ends there. Other messages refresh the cached state, and
// their text is kept as the live source's problem only while its status is not Ok.
void MainViewModel::OnEngineError(const EngineMessage& message) {
  CheckThread("OnEngineError");
  // A recording the engine ended by itself (the camera went away) is over here too.
  if (isRecording_ && !Engine().IsRecording()) {
    isRecording_ = false;
    RecordingUpdated();
  }
  if (message.Kind == EngineMessageKind::Problem) {
    SetErrorMessage(message.Text);
    return;
  }
  ReadEngineState();
  if (liveStatus_ != LiveSourceStatus::Ok) liveSourceProblem_ = message.Text;
  StateUpdated();
}

const std::optional<std::string>& MainViewModel::ErrorMessage() const {
  CheckThread("ErrorMessage");
  return errorMessage_;
}

void MainViewModel::SetErrorMessage(std::optional<std::string> text) {
  if (Set(errorMessage_, std::move(text), "ErrorMessage")) Notify("HasError");
}

bool MainViewModel::HasError() const { return ErrorMessage().has_value(); }

void MainViewModel::ShowError(std::string text) { SetErrorMessage(std::move(text)); }

void MainViewModel::Log(const std::string& line) const {
  CheckThread("Log");
  if (log_) log_(line);
}

void MainViewModel::SetLog(LogCallback log) {
  CheckThread("SetLog");
  log_ = std::move(log);
}

void MainViewModel::SetUnobservedFailure(FailureCallback handler) {
  CheckThread("SetUnobservedFailure");
  unobservedFailure_ = std::move(handler);
}

void MainViewModel::ReportUnexpected(std::string_view what, const std::exception_ptr& error) {
  CheckThread("ReportUnexpected");
  Log(std::string(what) + " failed unexpectedly: " + DescribeException(error));
  SetErrorMessage(std::string(what) + " failed: " + ExceptionMessage(error));
}

// Runs work that may fail in two ways and makes one Result of both, delivered on the UI thread.
// For example, "Export" throwing "disk full" comes back as the error "Export failed: disk full".
Task<Result<>> MainViewModel::OutcomeOnUiAsync(std::string what, std::function<Task<Result<>>()> start) {
  const auto self = shared_from_this();
  Result<> result;
  std::exception_ptr failure;
  try {
    // Started inside the try block, so that an exception from start itself is caught like one from
    // the awaited task.
    Task<Result<>> work = start();
    result = co_await std::move(work);
  } catch (...) {
    failure = std::current_exception();
  }
  // C++ allows no co_await in a catch block, so the exception is carried out of it first. The
  // switch must precede Log, which checks the thread.
  co_await ResumeOn(*ui_);
  if (failure) {
    Log(what + " failed unexpectedly: " + DescribeException(failure));
    result = Result<>::Fail(what + " failed: " + ExceptionMessage(failure));
  }
  co_return result;
}

const std::optional<AppPreferences>& MainViewModel::Preferences() const {
  CheckThread("Preferences");
  return preferences_;
}

// Without preferences nothing is kept or written. Otherwise memory changes before the file, so
// after a failed save the new values still hold for this run and the error bar tells why they were
// not stored.
void MainViewModel::SavePreferences(AppPreferences next) {
  CheckThread("SavePreferences");
  if (!preferences_) return;
  preferences_ = std::move(next);
  const Result<> saved = preferences_->Save(dataFolder_);
  if (!saved.Ok()) SetErrorMessage(*saved.Error());
}

void MainViewModel::Track(Task<> task) {
  CheckThread("Track");
  // Counted before the start, because the task may finish at once and End must find its Begin.
  pending_.Begin();
  StartDetached(TrackedAsync(std::move(task)), [](std::exception_ptr) {});
}

// Awaits the task, returns to the UI thread and passes a failure to the handler that was set, or
// to the log without one. Callers of Track therefore see no exception.
Task<> MainViewModel::TrackedAsync(Task<> task) {
  const auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    try {
      if (unobservedFailure_) {
        unobservedFailure_(failure);
      } else {
        Log("A background operation failed: " + DescribeException(failure));
      }
    } catch (...) {
      // The failure channel itself failed; the count below must still go down.
    }
  }
  // Both try blocks catch everything, so a failed task gets here as well. A missed End would leave
  // PendingWork waiting for good.
  pending_.End();
}

Task<> MainViewModel::PendingWork() {
  CheckThread("PendingWork");
  return pending_.WaitAsync(*ui_);
}

bool MainViewModel::ShowToast(std::string text, std::optional<std::string> path) {
  // A new object each time, so the same text shown twice still gives a different pointer.
  Set(toast_, std::make_shared<ToastNotice>(ToastNotice{std::move(text), std::move(path)}), "Toast");
  return true;
}

void MainViewModel::ClearToast() {
  CheckThread("ClearToast");
  Set(toast_, std::shared_ptr<ToastNotice>(), "Toast");
}

const std::shared_ptr<ToastNotice>& MainViewModel::Toast() const {
  CheckThread("Toast");
  return toast_;
}

}  // namespace pelmorant
