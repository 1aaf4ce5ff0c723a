// The Stand-In Clips block of the main view model: the Clip list, the Clip operations run off
// the UI thread, and the Clip recording.
#include "engine/camera/PelmorantEngine.h"
#include "model/core/RunOffThread.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// Shows the engine's Clips as rows and carries out the user's Clip commands. Selecting, importing,
// deleting and stopping a recording go through RunClipOperationAsync, which marks the Clips busy,
// runs the engine call on the pool, reports a failure and rebuilds the rows. Starting a recording
// handles these steps itself, and a rename calls the engine directly. RefreshClips replaces the
// rows, so a row is a snapshot, and commands pass on its Id.
const std::shared_ptr<MainViewModel::ClipList>& MainViewModel::Clips() const {
  CheckThread("Clips");
  return clips_;
}

const std::shared_ptr<ClipItemViewModel>& MainViewModel::SelectedClip() const {
  CheckThread("SelectedClip");
  return selectedClip_;
}

std::optional<std::string> MainViewModel::ClipSelectionCaption() const {
  if (State() == SwitchState::Live) return std::nullopt;
  return "Switch to Live to choose a different Clip.";
}

bool MainViewModel::IsRecording() const {
  CheckThread("IsRecording");
  return isRecording_;
}

std::string MainViewModel::RecordButtonText() const { return IsRecording() ? "Stop" : "Record"; }

std::string MainViewModel::RecordButtonAccessibleName() const { return IsRecording() ? "Stop recording" : "Record"; }

std::optional<std::string> MainViewModel::RecordingText() const {
  if (!IsRecording()) return std::nullopt;
  // Worked out from the clock at each read, so the text moves on only when RefreshRecordingTime
  // announces it.
  return "Recording " + ClipItemViewModel::FormatDuration(TimeSpan(clock_->UtcNow() - recordingStartUtc_));
}

bool MainViewModel::ClipsBusy() const {
  CheckThread("ClipsBusy");
  return clipsBusy_;
}

bool MainViewModel::CanEditClips() const { return !ClipsBusy(); }

void MainViewModel::SetClipsBusy(bool busy) {
  // CanEditClips is the opposite of this flag and has no field of its own, so it is announced
  // along with a change.
  if (Set(clipsBusy_, busy, "ClipsBusy")) Notify("CanEditClips");
}

// Rebuilds the list from the engine, which decides the selection. A Clip of unknown duration shows
// "?", and with no match the selected row becomes null.
void MainViewModel::RefreshClips() {
  CheckThread("RefreshClips");
  const std::optional<ClipInfo> selected = Engine().SelectedClip();
  clips_->Clear();
  std::shared_ptr<ClipItemViewModel> firstSelected;
  for (const ClipInfo& clip : Engine().Clips()) {
    const std::optional<TimeSpan> duration = clip.Duration();
    auto row = std::make_shared<ClipItemViewModel>(
        ClipItemViewModel{clip.Id, clip.Name, duration ? ClipItemViewModel::FormatDuration(*duration) : "?",
                          selected && selected->Id == clip.Id});
    if (row->IsSelected && !firstSelected) firstSelected = row;
    clips_->Add(std::move(row));
  }
  selectedClip_ = std::move(firstSelected);
  Notify("SelectedClip");
  StateUpdated();
}

void MainViewModel::SetSelectedClip(std::shared_ptr<ClipItemViewModel> row) {
  CheckThread("SelectedClip");
  // Rows are compared by value, so picking the equal row of a rebuilt list does not start another
  // operation.
  if (!row || (selectedClip_ && *row == *selectedClip_)) return;
  if (state_ == SwitchState::Live && !clipsBusy_) {
    Track(SelectClipAsync(std::move(row)));
    return;
  }
  // The list shows the engine's selection again.
  PostToUi([](MainViewModel& self) { self.Notify("SelectedClip"); });
}

// The Clip operations are made as plain calls and awaited by name: g++ 12 destroys temporaries
// of a co_await expression twice.
Task<> MainViewModel::SelectClipAsync(std::shared_ptr<ClipItemViewModel> row) {
  // The operation runs on a pool thread, so it captures the engine pointer and the Id by value and
  // leaves the view model alone.
  Task<> operation = RunClipOperationAsync(
      "Select a Clip", [engine = engine_, id = row->Id] { return engine->Engine().SelectClip(id).Error(); });
  co_await std::move(operation);
}

Task<> MainViewModel::ImportClipAsync(std::filesystem::path path) {
  Task<> operation = RunClipOperationAsync(
      "Import a Clip", [engine = engine_, path] { return engine->Engine().ImportClip(path, std::nullopt).Error(); });
  co_await std::move(operation);
}

Task<> MainViewModel::DeleteClipAsync(std::shared_ptr<ClipItemViewModel> row) {
  Task<> operation = RunClipOperationAsync(
      "Delete a Clip", [engine = engine_, id = row->Id] { return engine->Engine().DeleteClip(id).Error(); });
  co_await std::move(operation);
}

// Shared path of the Clip operations. The operation returns an error text or nothing; a text goes
// to the error bar as it is, while an exception is also logged under the name in what.
Task<> MainViewModel::RunClipOperationAsync(std::string what, std::function<std::optional<std::string>()> operation) {
  CheckThread(what);
  const auto self = shared_from_this();
  SetClipsBusy(true);
  std::optional<std::string> error;
  std::exception_ptr failure;
  Task<std::optional<std::string>> running = RunOffThread(*pool_, *ui_, std::move(operation));
  try {
    error = co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  if (error) SetErrorMessage(std::move(error));
  if (failure) ReportUnexpected(what, failure);
  // Reached after success, error and exception alike, so the Clips cannot stay busy. The refresh
  // also follows a failure, which brings the rows back to what the engine holds.
  SetClipsBusy(false);
  RefreshClips();
}

// Returns whether the rename worked. A refused name yields to an error already on the bar, but an
// exception is reported over it. The refresh runs either way, so a row with a rejected name shows
// the engine's name again.
bool MainViewModel::RenameClip(const ClipItemViewModel& row, const std::string& newName) {
  CheckThread("RenameClip");
  bool failed = false;
  std::optional<std::string> error;
  try {
    error = Engine().RenameClip(row.Id, newName).Error();
    failed = error.has_value();
  } catch (...) {
    ReportUnexpected("Rename a Clip", std::current_exception());
    failed = true;
  }
  // An error already on the bar stays.
  if (error && !HasError()) SetErrorMessage(std::move(error));
  RefreshClips();
  return !failed;
}

Task<> MainViewModel::RecordOrStopAsync() {
  CheckThread("RecordOrStopAsync");
  const auto self = shared_from_this();
  if (isRecording_) {
    Task<> stopping =
        RunClipOperationAsync("Stop recording", [engine = engine_] { return engine->StopRecording().Error(); });
    co_await std::move(stopping);
    // The engine is asked because a stop can fail: if it still records, the button must go on
    // offering Stop.
    isRecording_ = Engine().IsRecording();
    RecordingUpdated();
    co_return;
  }
  // Keeps CanEditClips false until the engine has answered, whether or not the recording starts.
  SetClipsBusy(true);
  Result<> started;
  std::exception_ptr failure;
  Task<Result<>> starting =
      RunOffThread<Result<>>(*pool_, *ui_, [engine = engine_] { return engine->StartRecording(); });
  try {
    started = co_await std::move(starting);
  } catch (...) {
    failure = std::current_exception();
  }
  SetClipsBusy(false);
  if (failure) {
    ReportUnexpected("Start recording", failure);
    co_return;
  }
  if (!started.Ok()) {
    SetErrorMessage(started.Error());
    co_return;
  }
  // Set before RecordingUpdated, because RecordingText subtracts it from the current time. Taken
  // after the engine has started, it leaves out the time the start took.
  recordingStartUtc_ = clock_->UtcNow();
  isRecording_ = true;
  RecordingUpdated();
}

void MainViewModel::RecordingUpdated() {
  CheckThread("RecordingUpdated");
  Notify({"IsRecording", "RecordButtonText", "RecordButtonAccessibleName", "RecordingText", "CanChangeLiveSource",
          "LiveSourceCaption", "CanTogglePersona", "PersonaUnavailableReason", "CanChoosePersonaPhoto"});
  StatusChipUpdated();
}

void MainViewModel::RefreshRecordingTime() {
  Notify("RecordingText");
  StatusChipUpdated();
}

}  // namespace pelmorant
