// The video editor's export: the open project rendered into the recordings folder as a
// ".part" file, optionally through the shrink plan, with progress and cancellation, then moved
// to the first free name; and the size estimate shown before it starts.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "model/core/Rounding.h"
#include "model/text/TextChecks.h"
#include "model/edit/Timeline.h"
#include "model/screen/ScreenQualities.h"
#include "model/screen/ScreenRecordingQuality.h"
#include "model/time/DateTimeOffset.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

// The characters no file name may hold where exported videos may be copied to.
bool InvalidInFileName(unsigned char c) {
  // Slash and backslash are in the set, so a project name cannot add folder levels to the export
  // path.
  constexpr std::string_view kInvalid = "\"*/:<>?\\|";
  // The parameter is unsigned so that the bytes of non-ASCII letters, from 128 up, are not taken
  // for negative numbers and so for control characters.
  return c < 32 || kInvalid.find(char(c)) != std::string_view::npos;
}

std::string FileNameOf(const fs::path& path) { return path.filename().string(); }

}  // namespace

// The stop source doubles as the running flag: as long as it holds a value, CanExportEdit refuses
// a second export.
bool MainViewModel::EditExporting() const { return edit_.Export.Cancellation.has_value(); }
double MainViewModel::EditExportProgress() const { return edit_.Export.Progress; }
std::optional<std::string> MainViewModel::EditExportStatus() const { return edit_.Export.Status; }
std::optional<std::string> MainViewModel::EditExportedFile() const { return edit_.Export.ResultFile; }

bool MainViewModel::CanExportEdit() const {
  return edit_.Engine && ScreenRecordingsFolder() && OpenProject() && !EditExporting();
}

bool MainViewModel::ShrinkEditExport() const { return edit_.ShrinkExport; }
std::int32_t MainViewModel::ShrinkResolutionIndex() const { return edit_.ShrinkResolutionIndex; }
std::int32_t MainViewModel::ShrinkQualityIndex() const { return edit_.ShrinkQualityIndex; }
double MainViewModel::ShrinkFitUnderMb() const { return edit_.ShrinkFitUnderMb; }

void MainViewModel::SetShrinkEditExport(bool value) {
  if (edit_.ShrinkExport == value) return;
  edit_.ShrinkExport = value;
  Notify("ShrinkEditExport");
  NotifyEditExportEstimate();
}

void MainViewModel::SetShrinkResolutionIndex(std::int32_t value) {
  // Limited before the comparison, so 7 becomes 3, and setting 7 while 3 is chosen announces
  // nothing.
  value = std::clamp(value, 0, 3);
  if (edit_.ShrinkResolutionIndex == value) return;
  edit_.ShrinkResolutionIndex = value;
  Notify("ShrinkResolutionIndex");
  NotifyEditExportEstimate();
}

void MainViewModel::SetShrinkQualityIndex(std::int32_t value) {
  value = std::clamp(value, 0, 2);
  if (edit_.ShrinkQualityIndex == value) return;
  edit_.ShrinkQualityIndex = value;
  Notify("ShrinkQualityIndex");
  NotifyEditExportEstimate();
}

void MainViewModel::SetShrinkFitUnderMb(double value) {
  const double old = edit_.ShrinkFitUnderMb;
  // NaN never equals itself, so without the second test setting NaN again would announce a change
  // each time.
  if (old == value || (std::isnan(old) && std::isnan(value))) return;
  edit_.ShrinkFitUnderMb = value;
  Notify("ShrinkFitUnderMb");
  NotifyEditExportEstimate();
}

ShrinkOptions MainViewModel::ShrinkOptions() const {
  // The namespace is needed because inside the class the plain name means this method, not the
  // type.
  pelmorant::ShrinkOptions options{.Resolution = ShrinkResolution(edit_.ShrinkResolutionIndex),
                                   .Quality = ShrinkQuality(edit_.ShrinkQualityIndex)};
  // NaN fails this test just as zero and negative numbers do, so in those cases Megabytes keeps
  // its initial value and sets no limit from here.
  if (edit_.ShrinkFitUnderMb > 0) options.Megabytes = edit_.ShrinkFitUnderMb;
  return options;
}

std::optional<std::int64_t> MainViewModel::EditExportEstimateBytes() const {
  const std::optional<Project> open = OpenProject();
  if (!open) return std::nullopt;
  const TimeSpan length = Timeline::Length(*open);
  // An empty timeline has no estimate at all, rather than one of 0 bytes.
  if (length <= TimeSpan::zero()) return std::nullopt;
  const ScreenRecordingSettings settings = screen_.Settings.Valid();
  const PixelSize frame = Timeline::FrameSize(*open);
  const bool sound = Timeline::HasSound(*open);
  double videoBitrate = 0, soundBitrate = 0;
  if (edit_.ShrinkExport) {
    // Takes the same inputs as the plan in ExportEditAsync, so the estimate starts from the
    // bitrate the export starts from.
    videoBitrate = VideoShrink::Plan(ShrinkOptions(), frame.Width, frame.Height, settings.FramesPerSecond, length,
                                     sound, std::nullopt)
                       .VideoBitrate;
    soundBitrate = sound ? 128'000 : 0;
  } else {
    videoBitrate = ScreenRecordingQuality::Bitrate(ScreenQualities::ToRecordingQuality(settings.Quality), frame.Width,
                                                   frame.Height, settings.FramesPerSecond);
    // Added whether or not the project has sound, unlike in the shrink branch.
    soundBitrate = 192'000;
  }
  const double seconds = double(length.count()) / double(kTicksPerSecond);
  // Rates are in bits per second, hence the division by 8. With a video rate of 8,000,000, a sound
  // rate of 192,000 and 10 seconds: 9,200,000 + 192,000 = 9,392,000 bits per second, which makes
  // 11,740,000 bytes. The cast limits results too large for the integer.
  return SaturatingCast<std::int64_t>(RoundHalfEven((videoBitrate * 1.15 + soundBitrate) * seconds / 8.0));
}

std::optional<std::string> MainViewModel::EditExportEstimateText() const {
  const std::optional<std::int64_t> bytes = EditExportEstimateBytes();
  if (!bytes) return std::nullopt;
  return "Up to about " + VideoShrink::Mb(*bytes);
}

// Both properties are worked out on demand from the shrink options, so each setter that changes an
// option has to call this.
void MainViewModel::NotifyEditExportEstimate() { Notify({"EditExportEstimateBytes", "EditExportEstimateText"}); }

// Replacing comes before trimming, so "  a/b. " becomes "  a-b. ", then "a-b." and at last "a-b".
// The loop takes dots and spaces in any mix off the end. A name such as "..." has nothing left and
// gets the fallback.
std::string MainViewModel::EditExportStem(std::string_view name) {
  std::string stem(name);
  for (char& c : stem) {
    if (InvalidInFileName(static_cast<unsigned char>(c))) c = '-';
  }
  stem = std::string(TrimWhiteSpace(stem));
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  return stem.empty() ? std::string("Video export") : stem;
}

bool MainViewModel::ShowEditExportProgress(double fraction) {
  CheckThread("ShowEditExportProgress");
  return ShowEditJobProgress(edit_.Export, kEditExportJob, fraction);
}

void MainViewModel::CancelEditExport() {
  CheckThread("CancelEditExport");
  // This only asks for a stop. The export task ends by itself and reports its end through
  // FinishEditJob.
  if (edit_.Export.Cancellation) edit_.Export.Cancellation->request_stop();
}

void MainViewModel::OpenEditExportFolder() {
  CheckThread("OpenEditExportFolder");
  if (edit_.Export.ResultFile && screen_.Service) screen_.Service->Reveal(*edit_.Export.ResultFile);
}

bool MainViewModel::ExportEdit() {
  CheckThread("ExportEdit");
  if (!CanExportEdit()) return false;
  const std::shared_ptr<IEditEngine> engine = edit_.Engine;
  const std::optional<std::string> folder = UsableScreenRecordingsFolder();
  if (!folder) return false;
  // A copy, so edits made while the export runs do not reach it.
  const Project project = *OpenProject();
  if (Timeline::Items(project.Segments).empty()) {
    SetErrorMessage("There is nothing to export: place Footage on the timeline first.");
    return false;
  }
  // All missing names are gathered before the message is set, so the user can deal with them in
  // one go.
  std::string missing;
  for (const Footage& footage : Timeline::Items(project.Footage)) {
    std::error_code error;
    if (fs::exists(footage.Path, error)) continue;
    missing += (missing.empty() ? "" : ", ") + FileNameOf(footage.Path);
  }
  if (!missing.empty()) {
    SetErrorMessage("Export needs every Footage file. Missing: " + missing + ". Locate or remove them first.");
    return false;
  }
  // The first ten characters of the ISO 8601 text are year, month and day, which contain nothing a
  // file name may not hold.
  const std::string stem = EditExportStem(project.Name) + " " + FormatIso8601(clock_->LocalNow()).substr(0, 10);
  const fs::path partFile = fs::path(*folder) / (stem + " (exporting).part");
  const std::optional<pelmorant::ShrinkOptions> shrink =
      edit_.ShrinkExport ? std::optional(ShrinkOptions()) : std::nullopt;
  // Has to come before the task is started: it fills in Cancellation, whose token is read below
  // and which was still empty when CanExportEdit passed.
  StartEditJob(edit_.Export, kEditExportJob, project.Name);
  edit_.Export.Running = StartedOperation::Start(
      ExportEditAsync(engine, project, *folder, stem, partFile, shrink, edit_.Export.Cancellation->get_token()));
  Track(edit_.Export.Running->JoinAsync(*ui_));
  return true;
}

Task<> MainViewModel::ExportEditAsync(std::shared_ptr<IEditEngine> engine, Project project, fs::path folder,
                                      std::string stem, fs::path partFile,
                                      std::optional<pelmorant::ShrinkOptions> shrink, std::stop_token cancellation) {
  // Keeps the view model alive until the coroutine ends. The other inputs are taken by value for
  // the same reason: they must outlast each co_await.
  const auto self = shared_from_this();
  bool encoded = false;
  EditJobEnd end;
  std::exception_ptr failure;
  try {
    fs::create_directories(folder);
    const ScreenRecordingSettings settings = screen_.Settings.Valid();
    const RecordingQuality quality = ScreenQualities::ToRecordingQuality(settings.Quality);
    const FractionProgress progress = PostedProgress(&MainViewModel::ShowEditExportProgress);
    // Captures locals by reference, which holds because each use is awaited within this try block,
    // while those locals still exist.
    const auto exportStep = [&](std::optional<ShrinkPlan> plan) {
      return engine->ExportAsync(project, partFile.string(), quality, settings.FramesPerSecond, progress,
                                 cancellation, plan);
    };
    if (shrink) {
      const PixelSize frame = Timeline::FrameSize(project);
      const ShrinkPlan plan = VideoShrink::Plan(*shrink, frame.Width, frame.Height, settings.FramesPerSecond,
                                                Timeline::Length(project), Timeline::HasSound(project), std::nullopt);
      // The plan is handed over together with a way to export, so EncodeAsync decides which plan
      // each run of the engine gets.
      co_await VideoShrink::EncodeAsync(*shrink, plan, partFile,
                                        [&exportStep](ShrinkPlan chosen) { return exportStep(chosen); });
    } else {
      co_await exportStep(std::nullopt);
    }
    co_await ResumeOn(*ui_);
    // Tells FailedEditJob whether the video was already finished, so a failure while measuring or
    // moving the file differs from one while encoding.
    encoded = true;
    // Read before the file is moved, since afterwards nothing is left at this path.
    const std::int64_t bytes = std::int64_t(fs::file_size(partFile));
    end = PlacedEditJob(
        kEditExportJob, partFile,
        [&folder, &stem](int n) {
          // The first try is the plain name; the second gives "stem (2).mp4", the third "stem
          // (3).mp4".
          return folder / (n == 1 ? stem + ".mp4" : stem + " (" + std::to_string(n) + ").mp4");
        },
        [&shrink, bytes](const fs::path& placed) {
          return shrink ? VideoShrink::Exported(FileNameOf(placed), bytes, *shrink) : "Exported " + FileNameOf(placed);
        });
  } catch (...) {
    // A catch block may not contain co_await, so the exception is kept and dealt with below, after
    // the return to the UI thread.
    failure = std::current_exception();
  }
  if (failure) {
    co_await ResumeOn(*ui_);
    end = FailedEditJob(kEditExportJob, failure, encoded, partFile, cancellation,
                        "Edit export: " + partFile.string() + " was left behind (the engine could not delete it).",
                        "Edit export of " + project.Name + " failed: ");
  }
  // Success and failure both end here, so the job is closed in one place. The result is copied, as
  // this coroutine may be gone when the callback runs.
  PostToUi([end](MainViewModel& ui) { ui.FinishEditJob(ui.edit_.Export, kEditExportJob, end); });
}

}  // namespace pelmorant
