// The AI tools of the photo view model: who may run one and when, the download, load and run of
// the tool's model with its busy, progress, status and error properties, applying the result
// only to the picture it was made from, and the loaded models' lifetime.
#include "model/core/ExceptionText.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

bool IsArea(PhotoAiTool tool) { return tool == PhotoAiTool::RemoveArea; }

std::string RemovingText(PhotoAiTool tool) {
  return IsArea(tool) ? "Removing the area…" : "Removing the background…";
}

}  // namespace

// Receives one run's download progress on any thread and shows it on the UI thread until the
// run marks the download done; it holds the view model weakly.
struct PhotoViewModel::DownloadProgress {
  std::weak_ptr<PhotoViewModel> Owner;
  PhotoAiTool Tool = PhotoAiTool::RemoveBackground;
  // Written by RunAiStepsAsync after it is back on the UI thread and read in callbacks posted to
  // that thread, so it needs no lock.
  bool Done = false;

  static std::function<void(double)> Reporter(std::shared_ptr<DownloadProgress> progress,
                                              std::shared_ptr<Dispatcher> ui) {
    return [progress = std::move(progress), ui = std::move(ui)](double fraction) {
      ui->Post([progress, fraction] {
        const std::shared_ptr<PhotoViewModel> self = progress->Owner.lock();
        // A report posted just before the download ended can run after it. Without the Done test
        // it would put the "Downloading" text and a fraction back over the "Removing" status.
        if (!self || progress->Done) return;
        self->SetAiProgress(fraction);
        self->SetAiStatus(std::string("Downloading ") +
                          (IsArea(progress->Tool) ? "the area removal model" : "the background removal model") +
                          " (first use only)…");
      });
    };
  }
};

void PhotoViewModel::SetPhotoAi(std::shared_ptr<IPhotoAi> ai) {
  CheckThread("SetPhotoAi");
  photoAi_ = std::move(ai);
  Notify("CanUseAi");
}

bool PhotoViewModel::IsAiBusy() const {
  CheckThread("IsAiBusy");
  return aiBusy_;
}

bool PhotoViewModel::CanUseAi() const { return Current() && !aiBusy_ && photoAi_; }

const std::optional<std::string>& PhotoViewModel::AiStatus() const {
  CheckThread("AiStatus");
  return aiStatus_;
}

std::optional<double> PhotoViewModel::AiProgress() const {
  CheckThread("AiProgress");
  return aiProgress_;
}

const std::optional<std::string>& PhotoViewModel::AiError() const {
  CheckThread("AiError");
  return aiError_;
}

// Depends on both the error and the busy flag, so SetAiBusy and SetAiError each have to announce
// it.
bool PhotoViewModel::CanRetryAi() const { return AiError() && !aiBusy_; }

PhotoAiTool PhotoViewModel::LastAiTool() const {
  CheckThread("LastAiTool");
  return lastAiTool_;
}

void PhotoViewModel::SetAiBusy(bool busy) {
  aiBusy_ = busy;
  Notify({"IsAiBusy", "CanUseAi", "CanRetryAi"});
}

void PhotoViewModel::SetAiError(std::optional<std::string> error) {
  aiError_ = std::move(error);
  Notify({"AiError", "CanRetryAi"});
}

void PhotoViewModel::SetAiStatus(std::optional<std::string> status) { Set(aiStatus_, std::move(status), "AiStatus"); }

void PhotoViewModel::SetAiProgress(std::optional<double> progress) {
  Set(aiProgress_, progress, "AiProgress");
}

Task<> PhotoViewModel::RunAiAsync(PhotoAiTool tool) {
  CheckThread("RunAiAsync");
  // Keeps the view model alive across the awaits below, because RunAiStepsAsync works through a
  // plain this pointer.
  const auto self = shared_from_this();
  const PhotoStatePtr committed = Committed();
  // Nothing suspends between this test and SetAiBusy(true), so a second call on the UI thread
  // finds the flag set and returns without touching the first run's state.
  if (aiBusy_ || closing_ || !photoAi_ || !committed) co_return;
  const PhotoLayer toolTarget = ToolTarget();
  // An empty target means the committed picture's own pixels; otherwise it is the Id of the layer
  // to work on.
  std::optional<Guid> target = toolTarget ? std::optional(toolTarget->Id) : std::nullopt;
  std::shared_ptr<const PhotoPixels::Bytes> mask;
  if (IsArea(tool)) {
    if (!hasAreaMask_ || !areaMask_) co_return;
    // The run gets its own copy, so later edits to areaMask_ cannot alter it. The target becomes
    // the one stored with the mask, replacing the current tool target.
    mask = std::make_shared<const PhotoPixels::Bytes>(*areaMask_);
    target = maskTarget_;
  }
  PhotoPixels source = committed->Pixels;
  if (target) {
    const PhotoLayer layer = committed->Find(*target);
    if (!layer) co_return;
    source = layer->Pixels;
  }

  // Taken before the first await, so ApplyResult can compare the picture the run started from with
  // the one present when it ends.
  const std::uint64_t generation = generation_;
  lastAiTool_ = tool;
  if (aiError_) SetAiError(std::nullopt);
  SetAiBusy(true);
  SetAiStatus(RemovingText(tool));
  // A catch block may not contain co_await, so the exception is kept here and reported after the
  // switch back to the UI thread.
  std::exception_ptr failure;
  try {
    Task<> steps = RunAiStepsAsync(tool, generation, target, std::move(source), std::move(mask));
    co_await std::move(steps);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log(std::string("Photo: ") + (IsArea(tool) ? "RemoveArea" : "RemoveBackground") +
        " failed: " + DescribeException(failure));
    SetAiError((IsArea(tool) ? "Couldn't remove the area: " : "Couldn't remove the background: ") +
               ExceptionMessage(failure));
  }
  // Success, a failed download and an exception all pass through here. The error is set while
  // still busy, so CanRetryAi turns true only once SetAiBusy(false) announces it.
  SetAiProgress(std::nullopt);
  if (aiStatus_) SetAiStatus(std::nullopt);
  SetAiBusy(false);
  // ReleaseModels leaves the models alone during a run, so the run that was using them disposes
  // them as it ends.
  if (closing_) DisposeRemovers();
}

// A failed download is reported through AiError and a normal return, while exceptions from loading
// or running the model travel up to RunAiAsync.
Task<> PhotoViewModel::RunAiStepsAsync(PhotoAiTool tool, std::uint64_t generation, std::optional<Guid> target,
                                       PhotoPixels source, std::shared_ptr<const PhotoPixels::Bytes> mask) {
  // This local reference keeps the run on one service even if SetPhotoAi swaps the member
  // meanwhile.
  const std::shared_ptr<IPhotoAi> ai = photoAi_;
  auto progress = std::make_shared<DownloadProgress>(DownloadProgress{weak_from_this(), tool});
  Task<Result<std::filesystem::path>> downloading =
      ai->DownloadAsync(tool, DownloadProgress::Reporter(progress, ui_));
  const Result<std::filesystem::path> model = co_await std::move(downloading);
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  progress->Done = true;
  SetAiProgress(std::nullopt);
  SetAiStatus(RemovingText(tool));
  if (!model.Ok()) {
    SetAiError(*model.Error());
    co_return;
  }

  // The lookup inserts a null entry on a tool's first use. If loading throws, that entry stays
  // null, so the next run loads again and DisposeRemovers skips it.
  std::shared_ptr<IPhotoRemover> remover = removers_[tool];
  if (!remover) {
    Task<std::unique_ptr<IPhotoRemover>> loading = ai->LoadAsync(tool, model.Value());
    remover = co_await std::move(loading);
    if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
    // Stored before the closing test, so a model that finished loading during shutdown is still
    // found and disposed by RunAiAsync.
    removers_[tool] = remover;
  }
  if (closing_) co_return;

  Task<std::shared_ptr<const PhotoPixels::Bytes>> removing = remover->RemoveAsync(source, std::move(mask));
  std::shared_ptr<const PhotoPixels::Bytes> bytes = co_await std::move(removing);
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  // The result takes the source's width and height, so the remover has to return bytes for a
  // picture of that same size.
  PhotoPixels result(std::move(bytes), source.Width(), source.Height());
  ApplyResult(generation, target, source, result,
              std::string(IsArea(tool) ? "Remove area" : "Remove background") +
                  " finished after the picture changed, so it was not applied.");
}

void PhotoViewModel::DisposeRemovers() {
  CheckThread("DisposeRemovers");
  for (const auto& [tool, remover] : removers_) {
    if (!remover) continue;
    // Each model has its own try, so one that fails to dispose is logged and the rest are still
    // handled before the map is cleared.
    try {
      remover->Dispose();
    } catch (...) {
      Log("Photo: letting a model go failed: " + DescribeException(std::current_exception()));
    }
  }
  removers_.clear();
}

void PhotoViewModel::ReleaseModels() {
  CheckThread("ReleaseModels");
  // Set before the busy test: it blocks new runs and tells a current one to stop before removal
  // starts and dispose the models at its end.
  closing_ = true;
  if (!aiBusy_) DisposeRemovers();
}

}  // namespace pelmorant
