// Blur area: the user draws a rectangle over the one selected picture segment, and a blurred
// copy of its footage, written beside it (else in the data folder's "Blurred") as a ".part"
// file and moved to the first free "-blurred" name, takes the footage's place as one undo step.
#include <filesystem>
#include <system_error>

#include "model/edit/ProjectFiles.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineUpper.h"
#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"
#include "viewmodels/edit/EditJobFiles.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

// Keeps what a job's task gives where its started operation's joiners read it.
Task<> KeepResult(Task<bool> work, std::shared_ptr<bool> result) { *result = co_await std::move(work); }

// The first segment that shows the footage on a video track, or null.
const Segment* PictureUsing(const Project& project, std::string_view footageId) {
  for (const Segment& segment : Timeline::Items(project.Segments)) {
    const Track* track = Timeline::FindTrack(project, segment.TrackId);
    // Segments of the same footage on sound tracks are passed over. The pointer returned must not
    // be used after the project is gone.
    if (segment.FootageId == footageId && track && track->Kind == TrackKind::Video) return &segment;
  }
  return nullptr;
}

}  // namespace

void MainViewModel::SetVideoBlurrer(std::shared_ptr<IVideoBlurrer> blurrer) { edit_.Blurrer = std::move(blurrer); }

// Gives a segment only when exactly one selected segment lies on a video track. Selected segments
// on other tracks don't count, so a picture selected together with its sound still qualifies.
std::optional<Segment> MainViewModel::EditBlurTarget() const {
  const std::optional<Project> open = OpenProject();
  if (!open) return std::nullopt;
  std::optional<Segment> only;
  for (const Segment& segment : Timeline::Items(open->Segments)) {
    // Qualified because inside this class the plain name Track means the member function that
    // ApplyEditBlurAsync calls.
    const pelmorant::Track* track = Timeline::FindTrack(*open, segment.TrackId);
    if (!IsEditSelected(segment.Id) || !track || track->Kind != TrackKind::Video) continue;
    if (only) return std::nullopt;
    only = segment;
  }
  if (!only) return std::nullopt;
  const Footage* footage = Timeline::FindFootage(*open, only->FootageId);
  // A video track alone is not enough: the footage itself has to be of the video kind.
  if (!footage || footage->Kind != FootageKind::Video) return std::nullopt;
  return only;
}

bool MainViewModel::CanBlurEditArea() const { return edit_.Blurrer && EditBlurTarget() && !EditBlurring(); }

// Worked out anew on each call from the current selection, so the mode reads as off once the
// selection leaves the segment, even before RefreshEditBlur clears the stored id.
bool MainViewModel::EditBlurAreaOn() const {
  if (!edit_.BlurTargetId) return false;
  const std::optional<Segment> target = EditBlurTarget();
  return target && target->Id == *edit_.BlurTargetId;
}

std::optional<PixelRect> MainViewModel::EditBlurRect() const {
  return EditBlurAreaOn() ? edit_.BlurRect : std::nullopt;
}

void MainViewModel::SetEditBlurRect(std::optional<PixelRect> rect) {
  CheckThread("SetEditBlurRect");
  // Stored whether or not the mode is on; EditBlurRect hides it while the mode is off.
  edit_.BlurRect = rect;
  Notify({"EditBlurRect", "CanApplyEditBlur"});
}

bool MainViewModel::CanApplyEditBlur() const {
  const std::optional<PixelRect> rect = EditBlurRect();
  return rect && rect->Width > 0 && rect->Height > 0 && !EditBlurring();
}

PixelSize MainViewModel::EditBlurFrame() const {
  const std::optional<Project> open = OpenProject();
  return open ? Timeline::FrameSize(*open) : PixelSize{1280, 720};
}

// The stop source doubles as the running flag: ApplyEditBlurAsync creates it and the end of
// BlurEditAsync resets it. A job asked to stop therefore counts as running until it has wound up.
bool MainViewModel::EditBlurring() const { return edit_.Blur.Cancellation.has_value(); }
double MainViewModel::EditBlurProgress() const { return edit_.Blur.Progress; }
std::optional<std::string> MainViewModel::EditBlurStatus() const { return edit_.Blur.Status; }

bool MainViewModel::StartEditBlurArea() {
  CheckThread("StartEditBlurArea");
  if (!CanBlurEditArea()) return false;
  // CanBlurEditArea has just found a target, so the dereference holds.
  edit_.BlurTargetId = EditBlurTarget()->Id;
  edit_.BlurRect.reset();
  NotifyEditBlur();
  return true;
}

// Leaves the drawing mode only; a running job goes on until CancelEditBlur asks it to stop.
void MainViewModel::CancelEditBlurArea() {
  CheckThread("CancelEditBlurArea");
  edit_.BlurTargetId.reset();
  edit_.BlurRect.reset();
  NotifyEditBlur();
}

void MainViewModel::CancelEditBlur() {
  CheckThread("CancelEditBlur");
  if (edit_.Blur.Cancellation) edit_.Blur.Cancellation->request_stop();
}

void MainViewModel::RefreshEditBlur() {
  CheckThread("RefreshEditBlur");
  // While a job runs, the id and rectangle stay even if the selection moves. BlurEditAsync clears
  // them itself, and only on success.
  if (edit_.BlurTargetId && !EditBlurAreaOn() && !EditBlurring()) {
    edit_.BlurTargetId.reset();
    edit_.BlurRect.reset();
  }
  NotifyEditBlur();
}

void MainViewModel::NotifyEditBlur() {
  Notify({"CanBlurEditArea", "EditBlurAreaOn", "EditBlurRect", "CanApplyEditBlur", "EditBlurring", "EditBlurFrame"});
}

bool MainViewModel::ShowEditBlurProgress(double fraction) {
  CheckThread("ShowEditBlurProgress");
  return ShowEditJobProgress(edit_.Blur, kBlurJob, fraction);
}

std::optional<MainViewModel::EditBlurPlace> MainViewModel::BlurTarget(const fs::path& source) {
  CheckThread("BlurTarget");
  // For "a.mp4" this is "a-blurred (blurring).part".
  const std::string partName = source.stem().string() + "-blurred (blurring).part";
  // The footage's own folder is tried first. A failure there is only logged; the user sees an
  // error once both folders have failed.
  for (const fs::path& folder : {source.parent_path(), dataFolder_ / "Blurred"}) {
    try {
      fs::create_directories(folder);
      // Made without following a link: a link planted under this name never empties its target.
      MakeEmptyFileNoFollow(folder / partName);
      // The empty file just made shows that the folder can be written to, and the blurrer then
      // gets it as its target.
      return EditBlurPlace{.Folder = folder, .PartFile = folder / partName};
    } catch (const PlatformError& failure) {
      Log("Blur area: cannot write in " + folder.string() + ": " + failure.what());
    } catch (const fs::filesystem_error& failure) {
      Log("Blur area: cannot write in " + folder.string() + ": " + failure.what());
    }
  }
  SetErrorMessage("The blurred copy cannot be written next to " + source.filename().string() +
                  " or in Pelmorant's own folder.");
  return std::nullopt;
}

Task<bool> MainViewModel::ApplyEditBlurAsync() {
  CheckThread("ApplyEditBlurAsync");
  // Keeps the view model alive across the awaits below.
  const auto self = shared_from_this();
  const std::optional<Project> open = OpenProject();
  if (!CanApplyEditBlur() || !edit_.Blurrer || !edit_.Engine || !open) co_return false;
  const std::optional<Segment> target = EditBlurTarget();
  const Footage* found = target ? Timeline::FindFootage(*open, target->FootageId) : nullptr;
  if (!found) co_return false;
  const Footage footage = *found;
  const fs::path source(footage.Path);
  std::error_code error;
  // The error_code overload returns false instead of throwing, so a path that cannot be examined
  // is reported as missing too.
  if (!fs::exists(source, error)) {
    SetErrorMessage(source.filename().string() + " is missing. Locate it before blurring an area of it.");
    co_return false;
  }
  // The blurrer takes its area in the source's own pixels, so the drawn rectangle goes through
  // Timeline::BlurArea first. A refusal ends here, before any file is made.
  const Result<PixelRect> area = Timeline::BlurArea(*open, target->Id, *edit_.BlurRect);
  if (!area.Ok()) {
    SetErrorMessage(*area.Error());
    co_return false;
  }
  // Comes after the other checks because it creates the part file; a later early return would
  // leave that file behind.
  const std::optional<EditBlurPlace> place = BlurTarget(source);
  if (!place) co_return false;
  // From here EditBlurring is true and CanApplyEditBlur refuses a second job. Nothing is awaited
  // between that check and this line, so no other call on this thread can slip in between.
  edit_.Blur.Cancellation.emplace();
  edit_.Blur.ProgressName = source.filename().string();
  ShowEditBlurProgress(0);
  NotifyEditBlur();
  // Shared between this coroutine and KeepResult, so the flag lives until the later of the two is
  // done with it.
  const auto succeeded = std::make_shared<bool>(false);
  // Project and footage go in by value: edits made while the job runs do not reach it, and
  // UseBlurredCopy compares them with the open project afterwards.
  const std::shared_ptr<StartedOperation> running = edit_.Blur.Running = StartedOperation::Start(
      KeepResult(BlurEditAsync(edit_.Blurrer, edit_.Engine, *open, footage, area.Value(), place->Folder,
                               place->PartFile, edit_.Blur.Cancellation->get_token()),
                 succeeded));
  Track(running->JoinAsync(*ui_));
  Task<> joining = running->JoinAsync(*ui_);
  co_await std::move(joining);
  co_return *succeeded;
}

Task<bool> MainViewModel::BlurEditAsync(std::shared_ptr<IVideoBlurrer> blurrer, std::shared_ptr<IEditEngine> engine,
                                        Project project, Footage footage, PixelRect area, fs::path folder,
                                        fs::path partFile, std::stop_token cancellation) {
  const auto self = shared_from_this();
  const std::string footageName = fs::path(footage.Path).filename().string();
  // The copy only once our own move has put it in place: a name another program took stays its.
  std::optional<fs::path> copy;
  bool succeeded = false;
  EditJobEnd end;
  std::exception_ptr failure;
  try {
    const FractionProgress progress = PostedProgress(&MainViewModel::ShowEditBlurProgress);
    Task<void> blurring = blurrer->BlurAsync(footage.Path, partFile.string(), area, progress, cancellation);
    co_await std::move(blurring);
    // The awaited task may end on another thread, and the view model's state below belongs to the
    // UI thread.
    co_await ResumeOn(*ui_);
    // Built on the chosen folder, which may be "Blurred", while the name still comes from the
    // footage.
    const fs::path named = folder / footageName;
    end = PlacedEditJob(
        kBlurJob, partFile, [&named](int) { return VideoShrink::OutputPath(named, NameTaken, "-blurred"); },
        [&footageName](const fs::path& placed) {
          return "Blurred an area of " + footageName + " into " + placed.filename().string() + ".";
        });
    if (end.ResultFile) {
      // From here on the file is this job's own, and the cleanup below deletes it unless the edit
      // takes it over.
      copy = fs::path(*end.ResultFile);
      Task<FootageProbe> probing = engine->ProbeAsync(copy->string());
      const FootageProbe probe = co_await std::move(probing);
      co_await ResumeOn(*ui_);
      if (!probe.Playable()) {
        Log("Blur area: " + copy->string() + " is not usable: " + *probe.Refusal + " (" + probe.Detail.value_or("") +
            ")");
        end.Message = "The blurred copy cannot be used: " + *probe.Refusal + ".";
      } else {
        succeeded = UseBlurredCopy(project.Id, footage, *copy, probe, end);
      }
    }
  } catch (...) {
    // C++ allows no co_await inside a catch handler, so the exception is kept and dealt with after
    // the block.
    failure = std::current_exception();
  }
  if (failure) {
    co_await ResumeOn(*ui_);
    end = FailedEditJob(kBlurJob, failure, copy.has_value(), partFile, cancellation,
                        "Blur area: " + partFile.string() + " was left behind (the blurrer could not delete it).",
                        "Blurring " + footage.Path + " failed: ");
  } else if (!succeeded) {
    // Nothing was thrown but the copy is not in use, so the "Blurred an area of" sentence from
    // PlacedEditJob must not be shown.
    end.Status.reset();
  }
  if (!succeeded && copy) TryDelete(*copy);
  // Has to come before NotifyEditBlur, so that whoever reads EditBlurring then finds the job over.
  edit_.Blur.Cancellation.reset();
  // After a failure or a cancellation the segment and rectangle stay, so the same area can be
  // applied again.
  if (succeeded) {
    edit_.BlurTargetId.reset();
    edit_.BlurRect.reset();
  }
  Set(edit_.Blur.Status, std::move(end.Status), "EditBlurStatus");
  if (end.Message) SetErrorMessage(std::move(end.Message));
  NotifyEditBlur();
  co_return succeeded;
}

bool MainViewModel::UseBlurredCopy(std::string_view projectId, const Footage& footage, const fs::path& copy,
                                   const FootageProbe& probe, EditJobEnd& end) {
  // The project is read afresh because it may have been edited, closed or swapped during the job.
  // Project id, footage id and path must all still match: footage that now points to another file
  // would not fit this copy.
  const std::optional<Project> open = OpenProject();
  const Footage* still = open && open->Id == projectId ? Timeline::FindFootage(*open, footage.Id) : nullptr;
  const Segment* picture = still && still->Path == footage.Path ? PictureUsing(*open, footage.Id) : nullptr;
  if (!picture) {
    end.Message = "The blurred copy was not used: the Segment changed while it was made.";
    return false;
  }
  // Gets an id of its own, so it stands as separate footage beside the original.
  const Footage blurred{.Id = ProjectFiles::NewId(),
                        .Path = copy.string(),
                        .Kind = probe.Width <= 0 ? FootageKind::Sound : FootageKind::Video,
                        .Length = probe.Length,
                        .Width = probe.Width,
                        .Height = probe.Height,
                        .HasSound = probe.HasSound};
  const std::string segmentId = picture->Id;
  // False from here makes BlurEditAsync delete the copy.
  return ChangeEditTimeline(
      [&](const Project& project) { return Timeline::ReplaceFootage(project, segmentId, blurred); });
}

}  // namespace pelmorant
