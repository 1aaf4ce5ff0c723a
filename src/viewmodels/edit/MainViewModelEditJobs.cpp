// The steps the video editor's media jobs share: starting with progress at 0, the progress text,
// moving the finished ".part" file to a free name, and ending on the UI thread with a status, a
// toast or a message; and their end at quit.
#include <cmath>
#include <filesystem>
#include <system_error>

#include "model/core/ExceptionText.h"
#include "model/core/Rounding.h"
#include "platform/files/Files.h"
#include "viewmodels/edit/EditJobFiles.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace fs = std::filesystem;

// Passing an empty function brings back the platform's MoveNoReplace, which PlacedEditJob falls
// back to.
void MainViewModel::SetEditFileMove(EditFileMove move) { edit_.MoveNoReplace = std::move(move); }

std::string MainViewModel::JobProgressText(std::string_view verb, std::string_view name, double fraction) {
  // Cuts off instead of rounding, so 0.999 shows 99% and 100% appears only once the fraction
  // reaches 1. A NaN fraction shows as 0%, since it has no integer value to convert to.
  const double percent = std::trunc(fraction * 100.0);
  const std::int32_t whole = std::isnan(percent) ? 0 : SaturatingCast<std::int32_t>(percent);
  return std::string(verb) + " " + std::string(name) + "\u2026 " + std::to_string(whole) + "%";
}

// A file that is already gone is no error to fs::remove, so only a deletion that really failed is
// logged.
void MainViewModel::TryDelete(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) Log("Edit export: could not delete " + path.string() + ": " + error.message());
}

// The returned callback holds the view model weakly, so a running job does not keep it alive, and
// it posts each value so that show runs on the UI thread.
FractionProgress MainViewModel::PostedProgress(bool (MainViewModel::*show)(double)) {
  return [weak = weak_from_this(), show](double value) {
    if (const auto vm = weak.lock()) vm->PostToUi([show, value](MainViewModel& ui) { (ui.*show)(value); });
  };
}

void MainViewModel::StartEditJob(EditJobState& job, const EditJobNames& names, std::string progressName) {
  // Must come before the first ShowEditJobProgress, which ignores reports while Cancellation is
  // empty and would drop the opening 0%.
  job.Cancellation.emplace();
  job.ProgressName = std::move(progressName);
  job.ResultFile.reset();
  ShowEditJobProgress(job, names, 0);
  Notify({names.Running, names.Can, names.Result});
}

bool MainViewModel::ShowEditJobProgress(EditJobState& job, const EditJobNames& names, double fraction) {
  // A progress report posted before the job ended can arrive after FinishEditJob; the emptied
  // Cancellation turns it away, so it cannot overwrite the final status.
  if (!job.Cancellation) return false;
  job.Progress = fraction;
  Notify(names.Progress);
  return Set(job.Status, std::optional(JobProgressText(names.Verb, job.ProgressName, fraction)), names.Status);
}

// Gives either the placed file with its status or, when the move fails, a message alone. The
// encoded work is not thrown away on failure: the part file stays and the message says where it
// is.
MainViewModel::EditJobEnd MainViewModel::PlacedEditJob(
    const EditJobNames& names, const fs::path& partFile, const std::function<fs::path(int)>& nameFor,
    const std::function<std::string(const fs::path&)>& statusFor) {
  const JobMove moved =
      MoveToFreeName(partFile, edit_.MoveNoReplace ? edit_.MoveNoReplace : EditFileMove(MoveNoReplace), nameFor);
  if (moved.Problem) {
    return {std::nullopt, std::nullopt,
            "The " + std::string(names.Noun) + " finished, but it could not be named " +
                moved.Tried.filename().string() + ": " + *moved.Problem + ". It is kept as " + partFile.string() +
                "."};
  }
  return {moved.Placed.string(), statusFor(moved.Placed), std::nullopt};
}

MainViewModel::EditJobEnd MainViewModel::FailedEditJob(const EditJobNames& names, const std::exception_ptr& failure,
                                                       bool encoded, const fs::path& partFile,
                                                       const std::stop_token& cancellation,
                                                       std::string_view leftBehind, const std::string& failedLog) {
  std::error_code error;
  // With encoded set, the part file is deleted here. Otherwise this only logs leftBehind if the
  // file is still there, and the error code keeps the check from throwing.
  if (encoded) {
    TryDelete(partFile);
  } else if (fs::exists(partFile, error)) {
    Log(std::string(leftBehind));
  }
  // Both conditions are needed: a cancellation exception that nobody requested through this token
  // is reported as a failure, not as the user's cancel.
  if (IsCancellation(failure) && cancellation.stop_requested()) return {std::nullopt, std::string(names.Cancelled), {}};
  Log(failedLog + DescribeException(failure));
  return {std::nullopt, std::nullopt, "The " + std::string(names.Noun) + " failed: " + ExceptionMessage(failure)};
}

void MainViewModel::FinishEditJob(EditJobState& job, const EditJobNames& names, EditJobEnd end) {
  // Reset first, so that Running and Can are read as ended by the notifications below and late
  // progress is ignored.
  job.Cancellation.reset();
  job.ResultFile = end.ResultFile;
  // A failed job has no status, so this also clears the last progress text; its message is shown
  // separately.
  Set(job.Status, std::move(end.Status), names.Status);
  if (end.ResultFile && job.Status) ShowToast(*job.Status, end.ResultFile);
  if (end.Message) SetErrorMessage(std::move(end.Message));
  Notify({names.Running, names.Can, names.Result});
}

Task<> MainViewModel::ShutDownEditAsync() {
  // Keeps the view model alive across the awaits below.
  const auto self = shared_from_this();
  CancelShrink();
  CancelEditExport();
  CancelEditBlur();
  if (edit_.SilenceCancellation) edit_.SilenceCancellation->request_stop();
  // Each job ends through its own finish, so none of these joins fails.
  for (const std::shared_ptr<StartedOperation>& job :
       {edit_.Blur.Running, edit_.Shrink.Running, edit_.Export.Running, edit_.SilenceSearch}) {
    // The list holds its own copies of the pointers, so an operation outlives its join even if the
    // field it came from changes meanwhile. A null entry has nothing to wait for.
    if (!job) continue;
    Task<> joining = job->JoinAsync(*ui_);
    co_await std::move(joining);
  }
  // The engine goes last, after the jobs and the silence search have ended, so none of them loses
  // it while still running.
  if (!edit_.Engine) co_return;
  std::exception_ptr failure;
  try {
    Task<void> disposing = edit_.Engine->DisposeAsync();
    co_await std::move(disposing);
  } catch (...) {
    // A co_await is not allowed inside a catch block, so the exception is carried out and logged
    // after the return to the UI thread.
    failure = std::current_exception();
  }
  co_await ResumeOn(*ui_);
  if (failure) Log("Edit: the engine did not dispose cleanly: " + DescribeException(failure));
}

}  // namespace pelmorant
