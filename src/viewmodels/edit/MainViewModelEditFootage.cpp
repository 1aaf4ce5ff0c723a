// The video editor's footage: adding files to the open project, pointing a missing footage at a
// moved file, removing footage, and the texts the footage list shows.
#include <algorithm>
#include <filesystem>

#include "model/core/ExceptionText.h"
#include "model/edit/ProjectFiles.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineFootage.h"
#include "model/edit/TimelineLinks.h"
#include "model/edit/TimelinePlacing.h"
#include "model/time/Ticks.h"
#include "viewmodels/edit/FootagePaths.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Any kind other than Sound reads as a video.
const char* KindText(FootageKind kind) { return kind == FootageKind::Sound ? "a sound file" : "a video"; }

std::string Joined(const std::vector<std::string>& sentences) {
  std::string text;
  for (const std::string& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
  return text;
}

// The messages add their own full stop after the reason, so a reason ending in "..." would
// otherwise end in four.
std::string WithoutFullStops(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Every accepted footage placed at the end of the timeline, one after the other.
Result<Project> PlacedAtEnd(const Project& project, const std::vector<Footage>& added) {
  Project placed = project;
  for (const Footage& footage : added) {
    // The false says the file is not missing, as it has just been read. The first refusal returns
    // at once, and the Segments placed before it are dropped with the local copy.
    Result<Project> next = Timeline::PlaceAtEnd(placed, footage.Id, false);
    if (!next.Ok()) return next;
    placed = std::move(next).Value();
  }
  return Result<Project>::Success(std::move(placed));
}

}  // namespace

// Compares the text exactly, so callers pass paths through FootagePaths::Normal first. An unknown
// project has no Footage and gives false.
bool MainViewModel::IsEditFootageOf(std::string_view projectId, std::string_view path) const {
  const Project* project = FindEditProject(projectId);
  if (!project) return false;
  const auto footage = Timeline::Items(project->Footage);
  return std::any_of(footage.begin(), footage.end(), [path](const Footage& item) { return item.Path == path; });
}

// Each return fills either Reason or Probe, never both. The callers rely on this: when Probe is
// empty they read Reason without a further check.
Task<MainViewModel::EditFootageRead> MainViewModel::ReadEditFootageAsync(std::shared_ptr<IEditEngine> engine,
                                                                         std::string path) {
  CheckThread("ReadEditFootageAsync");
  const auto self = shared_from_this();
  if (FootagePaths::IsFolder(path)) co_return EditFootageRead{.Reason = "it is a folder"};
  // Only paths that exist are refused here. One that does not goes on to the engine, whose failure
  // then supplies the reason.
  if (FootagePaths::Exists(path) && !FootagePaths::IsRegularFile(path)) {
    co_return EditFootageRead{.Reason = "it is not a regular file"};
  }
  if (FootagePaths::IsInside(path, dataFolder_ / "Clips")) {
    co_return EditFootageRead{.Reason = "it is a Clip from the Clip Library, which stays out of Video"};
  }
  std::optional<FootageProbe> probe;
  // Kept because co_await is not allowed in a catch block, and the return to the UI thread has to
  // come before the logging below.
  std::exception_ptr failure;
  try {
    probe = co_await engine->ProbeAsync(path);
  } catch (...) {
    failure = std::current_exception();
  }
  co_await ResumeOn(*ui_);
  if (failure) {
    Log("Edit: reading " + path + " failed: " + DescribeException(failure));
    co_return EditFootageRead{.Reason = WithoutFullStops(ExceptionMessage(failure))};
  }
  if (probe->Refusal) {
    // The detail goes to the log only; the user sees just the refusal.
    Log("Edit: " + path + " is not Footage: " + *probe->Refusal + " (" + probe->Detail.value_or("") + ")");
    co_return EditFootageRead{.Reason = probe->Refusal};
  }
  co_return EditFootageRead{.Probe = std::move(probe)};
}

Task<> MainViewModel::AddEditFootageAsync(std::vector<std::string> paths, bool place) {
  CheckThread("AddEditFootageAsync");
  const auto self = shared_from_this();
  const std::shared_ptr<IEditEngine> engine = edit_.Engine;
  if (!engine || !OpenProject()) co_return;
  // Another project may be opened while files are being read, so the id of the one that was meant
  // is remembered and looked up again later.
  const std::string target = *edit_.OpenId;
  std::vector<Footage> accepted;
  std::vector<std::string> problems;
  for (const std::string& given : paths) {
    const std::string path = FootagePaths::Normal(given);
    // Files the project already has are skipped without a message, and so are repeats within this
    // batch, which the next line finds.
    if (IsEditFootageOf(target, path)) continue;
    if (std::any_of(accepted.begin(), accepted.end(), [&path](const Footage& f) { return f.Path == path; })) continue;
    const EditFootageRead read = co_await ReadEditFootageAsync(engine, path);
    if (!read.Probe) {
      // One refused file does not stop the others; its sentence waits for the joint message at the
      // end.
      problems.push_back(FileNameOf(path) + " was not added: " + *read.Reason + ".");
      continue;
    }
    accepted.push_back(Footage{.Id = ProjectFiles::NewId(),
                               .Path = path,
                               .Kind = read.Probe->Kind(),
                               .Length = read.Probe->Length,
                               .Width = read.Probe->Width,
                               .Height = read.Probe->Height,
                               .HasSound = read.Probe->HasSound});
  }
  // Another call may have added a path meanwhile, and the project may be gone.
  std::erase_if(accepted, [&](const Footage& footage) { return IsEditFootageOf(target, footage.Path); });
  bool added = false;
  // Looked up afresh, since a pointer taken before the reading might no longer be valid.
  if (const Project* project = FindEditProject(target); project && !accepted.empty()) {
    Project grown = *project;
    const auto old = Timeline::Items(project->Footage);
    std::vector<Footage> footage(old.begin(), old.end());
    footage.insert(footage.end(), accepted.begin(), accepted.end());
    // The list is shared and constant, so a longer copy replaces it and other holders of the old
    // list notice nothing.
    grown.Footage = std::make_shared<const std::vector<Footage>>(std::move(footage));
    added = ChangeEditProject(std::move(grown));
  }
  // ChangeEditTimeline works on the open project, so placing is skipped when the user has moved on
  // to another. The Footage stays added all the same.
  if (place && added && edit_.OpenId == target) {
    ChangeEditTimeline([&accepted](const Project& project) { return PlacedAtEnd(project, accepted); });
  }
  if (!problems.empty()) SetErrorMessage(Joined(problems));
}

Task<bool> MainViewModel::LocateEditFootageAsync(EditFootageItem row, std::string path) {
  CheckThread("LocateEditFootageAsync");
  const auto self = shared_from_this();
  const std::shared_ptr<IEditEngine> engine = edit_.Engine;
  if (!engine || !OpenProject()) co_return false;
  const std::string remembered = *edit_.OpenId;
  path = FootagePaths::Normal(path);
  const std::string name = FileNameOf(path);
  const EditFootageRead read = co_await ReadEditFootageAsync(engine, path);
  // The kind has to match, because Segments already use this Footage as sound or as video. When
  // Probe is empty, Reason is set, so the text below reads Kind only from a probe that exists.
  if (!read.Probe || read.Probe->Kind() != row.Kind) {
    const std::string reason = read.Reason ? *read.Reason
                                           : std::string("it is ") + KindText(read.Probe->Kind()) + ", and " +
                                                 row.Name + " is " + KindText(row.Kind);
    SetErrorMessage(name + " was not used: " + reason + ".");
    co_return false;
  }
  const Project* project = FindEditProject(remembered);
  const Footage* old = project ? Timeline::FindFootage(*project, row.Id) : nullptr;
  // The project or the Footage may have gone while the file was read; there is nothing left to
  // change then, and no message is shown.
  if (!old) co_return false;
  // Starting from the old entry keeps its id, by which the Footage is looked up. Only the path and
  // what was read from the new file are replaced.
  Footage moved = *old;
  moved.Path = path;
  moved.Length = read.Probe->Length;
  moved.Width = read.Probe->Width;
  moved.Height = read.Probe->Height;
  moved.HasSound = read.Probe->HasSound;
  std::optional<Project> relocated = Timeline::Relocate(*project, moved);
  if (!relocated) {
    SetErrorMessage(name + " was not used: it is shorter than the Segments that use " + row.Name + ".");
    co_return false;
  }
  // Whatever was stored or requested under the new path may stem from an earlier file there, so
  // both are dropped before the change is made.
  edit_.Thumbnails.erase(path);
  edit_.ThumbnailRequests.erase(path);
  co_return ChangeEditProject(std::move(*relocated));
}

std::string MainViewModel::EditFootageRemovePrompt(const EditFootageItem& row) const {
  const std::optional<Project> open = OpenProject();
  // Without an open project the count is 0, which gives the text for unused Footage.
  return EditFootageRemoveText(row.Name, open ? Timeline::SegmentsUsing(*open, row.Id) : 0);
}

std::string MainViewModel::EditFootageRemoveText(std::string_view name, std::size_t segments) {
  const std::string subject(name);
  if (segments == 0) return subject + " is taken out of the Project. No Segments use it. The file itself is not touched.";
  if (segments == 1) {
    return subject + " is taken out of the Project, with the 1 Segment that uses it. The file itself is not touched.";
  }
  return subject + " is taken out of the Project, with the " + std::to_string(segments) +
         " Segments that use it. The file itself is not touched.";
}

bool MainViewModel::RemoveEditFootage(const EditFootageItem& row) {
  CheckThread("RemoveEditFootage");
  return ChangeEditTimeline([&row](const Project& project) { return Timeline::RemoveFootage(project, row.Id); });
}

// Negative lengths count as 0 and parts of a second are dropped, so 65.9 seconds read "1:05". From
// one hour on the minutes get two digits as well: 3,725 seconds are 1 hour, 62 % 60 = 2 minutes
// and 5 seconds, "1:02:05".
std::string MainViewModel::LengthText(TimeSpan length) {
  const std::int64_t seconds = std::max<std::int64_t>(0, length.count()) / kTicksPerSecond;
  const auto twoDigits = [](std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  if (seconds >= 3600) {
    return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
  }
  return std::to_string(seconds / 60) + ":" + twoDigits(seconds % 60);
}

}  // namespace pelmorant
