// Silences: the sound levels of the footage heard on unmuted audio tracks are read, their quiet
// stretches marked on the timeline as one undo step, and a second press deletes the marked ones.
#include <algorithm>
#include <map>
#include <set>

#include "model/core/ExceptionText.h"
#include "model/edit/Silence.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineSilences.h"
#include "viewmodels/edit/EditJobFiles.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The sound-level step the reader measures and the silence search reads.
constexpr TimeSpan kSilenceStep{100'000};

// A segment whose track cannot be found counts as unheard.
bool OnHeardAudioTrack(const Project& project, const Segment& segment) {
  const Track* track = Timeline::FindTrack(project, segment.TrackId);
  return track && track->Kind == TrackKind::Audio && !track->Muted;
}

// Every footage that a segment on an unmuted audio track uses, in the project's footage order.
std::vector<Footage> HeardFootage(const Project& project) {
  // A set, so footage used by several heard segments is read only once.
  std::set<std::string, std::less<>> used;
  for (const Segment& segment : Timeline::Items(project.Segments)) {
    if (OnHeardAudioTrack(project, segment)) used.insert(segment.FootageId);
  }
  std::vector<Footage> heard;
  for (const Footage& footage : Timeline::Items(project.Footage)) {
    if (used.contains(footage.Id)) heard.push_back(footage);
  }
  return heard;
}

}  // namespace

void MainViewModel::SetSoundLevels(std::shared_ptr<ISoundLevels> levels) { edit_.SoundLevels = std::move(levels); }

bool MainViewModel::CanRemoveEditSilences() const { return edit_.SoundLevels != nullptr; }
bool MainViewModel::EditFindingSilences() const { return edit_.FindingSilences; }

// The button's text and its enabled state both depend on this flag, so they are announced along
// with it.
void MainViewModel::SetEditFindingSilences(bool finding) {
  CheckThread("SetEditFindingSilences");
  edit_.FindingSilences = finding;
  Notify({"EditFindingSilences", "CanRunEditSilences", "EditSilenceButtonText"});
}

bool MainViewModel::EditHasSilences() const {
  const std::optional<Project> open = OpenProject();
  if (!open) return false;
  const auto segments = Timeline::Items(open->Segments);
  return std::any_of(segments.begin(), segments.end(), [](const Segment& segment) { return segment.Silence; });
}

// A running search takes precedence over marks on the timeline.
std::string MainViewModel::EditSilenceButtonText() const {
  if (edit_.FindingSilences) return "Finding silences\u2026";
  return EditHasSilences() ? "Delete silences" : "Remove silences";
}

// Existing marks are enough to run, even with every audio track muted, because deleting them needs
// no sound. Without marks there must be at least one heard segment to search.
bool MainViewModel::CanRunEditSilences() const {
  const std::optional<Project> open = OpenProject();
  if (edit_.FindingSilences || !open) return false;
  if (EditHasSilences()) return true;
  const auto segments = Timeline::Items(open->Segments);
  return std::any_of(segments.begin(), segments.end(),
                     [&open](const Segment& segment) { return OnHeardAudioTrack(*open, segment); });
}

// Counts distinct start times rather than segments, because one silence can be marked on several
// tracks. Marks at 4 s and 9 s on both a video and an audio track are four segments but two
// silences.
std::size_t MainViewModel::SilenceCount(const Project& project) {
  std::set<TimeSpan> starts;
  for (const Segment& segment : Timeline::Items(project.Segments)) {
    if (segment.Silence) starts.insert(segment.Start);
  }
  return starts.size();
}

std::string MainViewModel::Silences(std::size_t count) {
  return count == 1 ? std::string("1 silence") : std::to_string(count) + " silences";
}

// Works as a two-stage button: marks on the timeline are deleted at once, otherwise a search is
// started and awaited. The result is the text to announce, or nothing when no change was made.
Task<std::optional<std::string>> MainViewModel::RemoveEditSilencesAsync() {
  CheckThread("RemoveEditSilencesAsync");
  const auto self = shared_from_this();
  const std::optional<Project> open = OpenProject();
  if (!edit_.SoundLevels || !open || edit_.FindingSilences) co_return std::nullopt;
  if (EditHasSilences()) {
    // Counted from the project as it was before the deletion, which takes the marks away.
    const std::size_t count = SilenceCount(*open);
    if (!ChangeEditTimeline(Timeline::DeleteSilences)) co_return std::nullopt;
    co_return "Deleted " + Silences(count);
  }
  // Set before the search starts, so that a second call during it returns at the check above.
  SetEditFindingSilences(true);
  edit_.SilenceCancellation.emplace();
  // Shared by both coroutines: the search writes the text and this one reads it after the join,
  // when it is final.
  const auto announced = std::make_shared<std::optional<std::string>>();
  // The local pointer keeps the operation alive during the join, even if the member is given
  // another one.
  const std::shared_ptr<StartedOperation> search = edit_.SilenceSearch =
      StartedOperation::Start(FindEditSilencesAsync(edit_.SoundLevels, HeardFootage(*open), open->Id,
                                                    edit_.SilenceCancellation->get_token(), announced));
  Task<> joining = search->JoinAsync(*ui_);
  co_await std::move(joining);
  co_return *announced;
}

Task<> MainViewModel::FindEditSilencesAsync(std::shared_ptr<ISoundLevels> levels, std::vector<Footage> footage,
                                            std::string projectId, std::stop_token cancellation,
                                            std::shared_ptr<std::optional<std::string>> announced) {
  const auto self = shared_from_this();
  std::map<std::string, std::vector<TimeRange>> silences;
  std::exception_ptr failure;
  try {
    // The footage is read one item after another, and an exception on any item drops the ranges
    // found so far, so a partial result is never marked.
    for (const Footage& item : footage) {
      Task<std::vector<float>> reading = levels->LevelsAsync(item.Path, kSilenceStep, cancellation);
      const std::vector<float> found = co_await std::move(reading);
      // The search must use the step the levels were measured with, since a level's place in the
      // list times the step gives its time.
      silences[item.Id] = Silence::Find(found, kSilenceStep);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The reader may finish on another thread, and everything below touches UI state, after success
  // and failure alike.
  co_await ResumeOn(*ui_);
  // The search state is cleared before the outcome is looked at, so the button becomes usable
  // again on each path.
  edit_.SilenceCancellation.reset();
  SetEditFindingSilences(false);
  if (failure) {
    // A search stopped at quit ends without a word.
    if (!(IsCancellation(failure) && cancellation.stop_requested())) {
      SetErrorMessage("The sound could not be read to find its silences: " + ExceptionMessage(failure));
    }
    co_return;
  }
  const std::optional<Project> open = OpenProject();
  // Another project may have been opened during the search, and the ranges belong to the footage
  // of the first one.
  if (!open || open->Id != projectId) co_return;
  // The marks are applied to the project as it is now, not to the one the search began with, so
  // edits made in the meantime are kept. If the change fails, the announcement stays empty.
  if (ChangeEditTimeline([&silences](const Project& project) { return Timeline::MarkSilences(project, silences); })) {
    *announced = "Found " + Silences(SilenceCount(*OpenProject()));
  }
}

}  // namespace pelmorant
