// Shrinking a video file: a smaller copy beside it, written as a ".part" file by the video
// shrinker with progress and cancellation, then moved to the first free "-small" name.
#include <filesystem>
#include <system_error>

#include "viewmodels/edit/EditJobFiles.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace fs = std::filesystem;

void MainViewModel::SetVideoShrinker(std::shared_ptr<IVideoShrinker> shrinker) { edit_.Shrinker = std::move(shrinker); }

// The stop source doubles as the running flag: while it exists, CanShrinkVideo refuses a second
// shrink.
bool MainViewModel::Shrinking() const { return edit_.Shrink.Cancellation.has_value(); }
double MainViewModel::ShrinkProgress() const { return edit_.Shrink.Progress; }
std::optional<std::string> MainViewModel::ShrinkStatus() const { return edit_.Shrink.Status; }
std::optional<std::string> MainViewModel::ShrunkFile() const { return edit_.Shrink.ResultFile; }
bool MainViewModel::CanShrinkVideo() const { return edit_.Shrinker && !Shrinking(); }

bool MainViewModel::ShowShrinkProgress(double fraction) {
  CheckThread("ShowShrinkProgress");
  return ShowEditJobProgress(edit_.Shrink, kShrinkJob, fraction);
}

// This only asks for a stop. The job runs on until the shrinker reacts to its token, and
// ShrinkAsync then reports the end as usual.
void MainViewModel::CancelShrink() {
  CheckThread("CancelShrink");
  if (edit_.Shrink.Cancellation) edit_.Shrink.Cancellation->request_stop();
}

void MainViewModel::OpenShrunkFolder() {
  CheckThread("OpenShrunkFolder");
  if (edit_.Shrink.ResultFile && screen_.Service) screen_.Service->Reveal(*edit_.Shrink.ResultFile);
}

// True means that the shrink has started, not that it has succeeded; the result arrives later
// through FinishEditJob.
bool MainViewModel::ShrinkVideo(const std::string& path) {
  CheckThread("ShrinkVideo");
  if (!CanShrinkVideo()) return false;
  const fs::path source(path);
  std::error_code error;
  // The overload with an error code does not throw, and a path that cannot be queried counts as
  // missing.
  if (!fs::exists(source, error)) {
    SetErrorMessage(source.filename().string() + " is not there any more.");
    return false;
  }
  // For "talk.mp4" the working file is "talk-small (shrinking).part" in the same folder.
  const fs::path partFile = source.parent_path() / (source.stem().string() + "-small (shrinking).part");
  // This has to come before the start below, which dereferences the stop source to get its token.
  StartEditJob(edit_.Shrink, kShrinkJob, source.filename().string());
  edit_.Shrink.Running = StartedOperation::Start(
      ShrinkAsync(edit_.Shrinker, source, partFile, ShrinkOptions(), edit_.Shrink.Cancellation->get_token()));
  Track(edit_.Shrink.Running->JoinAsync(*ui_));
  return true;
}

// The paths and the shrinker are taken by value because the coroutine outlives the locals of
// ShrinkVideo.
Task<> MainViewModel::ShrinkAsync(std::shared_ptr<IVideoShrinker> shrinker, fs::path source, fs::path partFile,
                                  pelmorant::ShrinkOptions options, std::stop_token cancellation) {
  // Keeps the view model alive across the suspensions below.
  const auto self = shared_from_this();
  bool encoded = false;
  EditJobEnd end;
  std::exception_ptr failure;
  try {
    // Named, not a temporary of the awaited call: the compiler destroys such temporaries twice.
    const FractionProgress progress = PostedProgress(&MainViewModel::ShowShrinkProgress);
    Task<void> shrinking = shrinker->ShrinkAsync(source.string(), partFile.string(), options, progress, cancellation);
    co_await std::move(shrinking);
    co_await ResumeOn(*ui_);
    // A later exception, from reading the sizes or placing the file, is one after a finished
    // encode, and FailedEditJob is told the difference through this flag.
    encoded = true;
    // Both sizes are read before the file is placed, while the copy still has its ".part" name.
    const std::int64_t sourceBytes = std::int64_t(fs::file_size(source));
    const std::int64_t bytes = std::int64_t(fs::file_size(partFile));
    // The final name is chosen only now, and the outcome text is built from the name the file
    // really got. The second callback needs the byte counts read above.
    end = PlacedEditJob(
        kShrinkJob, partFile, [&source](int) { return VideoShrink::OutputPath(source, NameTaken, "-small"); },
        [&](const fs::path& placed) {
          return VideoShrink::Outcome(placed.filename().string(), sourceBytes, bytes, options);
        });
  } catch (...) {
    // A handler cannot contain co_await, so the exception is kept and dealt with after the try
    // block.
    failure = std::current_exception();
  }
  if (failure) {
    // A failed encode skips the switch to the UI thread in the try block, so it is made here
    // before the failure is handled.
    co_await ResumeOn(*ui_);
    end = FailedEditJob(kShrinkJob, failure, encoded, partFile, cancellation,
                        "Shrink: " + partFile.string() + " was left behind (the shrinker could not delete it).",
                        "Shrinking " + source.string() + " failed: ");
  }
  // The end is captured by value, since this coroutine's frame may be gone when the posted call
  // runs.
  PostToUi([end](MainViewModel& ui) { ui.FinishEditJob(ui.edit_.Shrink, kShrinkJob, end); });
}

}  // namespace pelmorant
