// Updates in the main view model: one check at a time finds and downloads a newer release, which
// is applied when the program quits or restarts; a failure only logs and allows the next check.
#include "model/core/ExceptionText.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/services/IUpdater.h"

namespace pelmorant {
namespace {

// Holds its own pointer to the event, because the check clears updateCheck_ before it sets the
// event. A null event means no check is running, and the task ends at once.
Task<> WaitForUpdateCheck(std::shared_ptr<AsyncEvent> check, std::shared_ptr<Dispatcher> ui) {
  if (check) co_await check->WaitAsync(*ui);
}

}  // namespace

void MainViewModel::SetUpdater(std::shared_ptr<IUpdater> updater) {
  CheckThread("SetUpdater");
  updater_ = std::move(updater);
}

UpdateState MainViewModel::UpdateState() const {
  CheckThread("UpdateState");
  return updateState_;
}

// Inside the class the plain name UpdateState finds the method, so the enum needs its namespace.
bool MainViewModel::IsUpdateReady() const { return UpdateState() == pelmorant::UpdateState::Ready; }

std::optional<std::string> MainViewModel::UpdateNotice() const {
  if (!IsUpdateReady()) return std::nullopt;
  return "Update ready: Pelmorant " + updateVersion_.value_or("") + ". It installs when you quit, or restart now.";
}

std::optional<std::string> MainViewModel::UpdateTrayText() const {
  if (!IsUpdateReady()) return std::nullopt;
  return "Restart now to update to " + updateVersion_.value_or("");
}

// A call during a running check starts no second one but waits for the same event. Once an update
// is ready no new check starts, and the task ends at once.
Task<> MainViewModel::CheckForUpdatesAsync() {
  CheckThread("CheckForUpdatesAsync");
  if (updater_ && updateState_ != pelmorant::UpdateState::Ready && !updateCheck_) {
    // Made before the check starts, because the check may finish without suspending and its last
    // step sets this event.
    updateCheck_ = std::make_shared<AsyncEvent>();
    StartDetached(CheckForUpdatesCoreAsync(updater_), [](std::exception_ptr) {});
  }
  return WaitForUpdateCheck(updateCheck_, ui_);
}

Task<> MainViewModel::CheckForUpdatesCoreAsync(std::shared_ptr<IUpdater> updater) {
  // Keeps the view model alive across the awaits, even if its other owners let go.
  const auto self = shared_from_this();
  std::optional<std::string> version;
  std::exception_ptr failure;
  SetUpdateState(pelmorant::UpdateState::Checking);
  try {
    Task<std::optional<std::string>> checking = updater->CheckAsync();
    version = co_await std::move(checking);
    if (version) {
      // The await may resume on another thread, and SetUpdateState checks for the UI thread.
      if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
      SetUpdateState(pelmorant::UpdateState::Downloading);
      Task<> downloading = updater->DownloadAsync();
      co_await std::move(downloading);
    }
  } catch (...) {
    // A handler cannot contain co_await, so the failure is kept and dealt with after the return to
    // the UI thread.
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Update check failed (the running version carries on): " + ExceptionMessage(failure));
    SetUpdateState(pelmorant::UpdateState::Failed);
  } else if (!version) {
    SetUpdateState(pelmorant::UpdateState::None);
  } else {
    updateVersion_ = version;
    SetUpdateState(pelmorant::UpdateState::Ready);
    Log("Update ready: Pelmorant " + *version + ", applied at the next quit or on Restart now.");
  }
  // The field is cleared before the event is set, so a waiter that resumes can start the next
  // check. Each outcome, failure included, reaches this line.
  std::exchange(updateCheck_, nullptr)->Set();
}

void MainViewModel::SetUpdateState(pelmorant::UpdateState state) {
  CheckThread("SetUpdateState");
  updateState_ = state;
  Notify({"UpdateState", "IsUpdateReady", "UpdateNotice", "UpdateTrayText", "TrayTooltip"});
}

void MainViewModel::RequestRestartToUpdate() {
  CheckThread("RequestRestartToUpdate");
  RestartToUpdateRequested.Raise();
}

}  // namespace pelmorant
