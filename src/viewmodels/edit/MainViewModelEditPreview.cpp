// The video editor's preview: the playhead and playing state, seeks that never queue more than
// the latest target, loading a changed timeline, and following the player while it plays.
#include "model/core/ExceptionText.h"
#include "model/edit/SeekPlan.h"
#include "model/edit/Timeline.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Joins the operation, holding it meanwhile: a newer seek loop takes its place in the view model.
Task<> Joined(std::shared_ptr<StartedOperation> operation, IExecutor& resumeOn) {
  co_await operation->JoinAsync(resumeOn);
}

}  // namespace

bool MainViewModel::EditPlaying() const { return edit_.Playing; }

std::string MainViewModel::EditPlayButtonText() const { return edit_.Playing ? "Pause" : "Play"; }

bool MainViewModel::CanPlayEdit() const { return edit_.Engine && EditLength() > TimeSpan::zero(); }

std::string MainViewModel::EditTimeText() const {
  return EditClock(edit_.Playhead) + " / " + EditClock(EditLength());
}

// Changes only the flag and its two bindings, not the engine, so OnEditPlayback can also use it
// for a stop that the engine itself reported.
void MainViewModel::SetEditPlaying(bool playing) {
  if (edit_.Playing == playing) return;
  edit_.Playing = playing;
  Notify({"EditPlaying", "EditPlayButtonText"});
}

void MainViewModel::ToggleEditPlayback() {
  CheckThread("ToggleEditPlayback");
  const std::shared_ptr<IEditEngine> engine = edit_.Engine;
  if (!engine) return;
  if (edit_.Playing) {
    if (!engine->IsClosed()) engine->Pause();
    SetEditPlaying(false);
    return;
  }
  if (!CanPlayEdit()) return;
  // Set before any seek starts: EditSeeksFor plans a plain seek while playing, and
  // PlayAfterSeeksAsync starts the engine only if the flag still holds after its wait.
  SetEditPlaying(true);
  // Play at the end starts over: with a 10 s timeline and the playhead at 10 s, it seeks to 0 and
  // plays once that seek has finished. LastSeek is read after SeekEditPreview, which may have
  // replaced it.
  if (edit_.Playhead >= EditLength()) {
    SeekEditPreview(TimeSpan::zero());
    Track(PlayAfterSeeksAsync(engine, edit_.LastSeek));
  } else if (edit_.Seeking) {
    Track(PlayAfterSeeksAsync(engine, edit_.LastSeek));
  } else if (!engine->IsClosed()) {
    engine->Play();
  }
}

Task<> MainViewModel::PlayAfterSeeksAsync(std::shared_ptr<IEditEngine> engine,
                                          std::shared_ptr<StartedOperation> seeks) {
  const auto self = shared_from_this();
  // Null when no seek has been started yet; playing then begins at once.
  if (seeks) {
    try {
      co_await seeks->JoinAsync(*ui_);
    } catch (...) {
      // The seek loop logged its failure; playing goes on from where the preview stands.
    }
  }
  // Asked again because the user may have paused, or the engine closed, while the seeks were
  // running.
  if (edit_.Playing && !engine->IsClosed()) engine->Play();
}

// The playhead moves at once and the engine catches up, so dragging stays responsive however slow
// the seeks are.
void MainViewModel::SeekEditPreview(TimeSpan time) {
  CheckThread("SeekEditPreview");
  SetEditPlayhead(ClampToEditLength(time));
  const std::shared_ptr<IEditEngine> engine = edit_.Engine;
  if (!engine || !EditShowsPreview()) return;
  // One slot, not a queue. If 2 s and then 3 s are asked for while the engine is still seeking to
  // 1 s, 3 s overwrites 2 s and the running loop goes straight to it.
  edit_.PendingSeek = edit_.Playhead;
  if (edit_.Seeking) return;
  edit_.LastSeek = StartedOperation::Start(RunEditSeeksAsync(engine));
  Track(Joined(edit_.LastSeek, *ui_));
}

Task<> MainViewModel::RunEditSeeksAsync(std::shared_ptr<IEditEngine> engine) {
  const auto self = shared_from_this();
  edit_.Seeking = true;
  std::exception_ptr failure;
  try {
    while (edit_.PendingSeek) {
      const TimeSpan target = *edit_.PendingSeek;
      // Emptied before the awaits, so a target that arrives during them is seen as new and the
      // loop runs again.
      edit_.PendingSeek.reset();
      const SeekPlan plan = EditSeeksFor(target);
      for (const TimeSpan seek : Timeline::Items(plan.Seeks)) {
        co_await engine->SeekAsync(seek);
        // The engine's task may resume on another thread, while the edit_ fields belong to the UI
        // thread.
        co_await ResumeOn(*ui_);
      }
      if (plan.PlayInto) {
        co_await engine->PlayIntoAsync(target);
        co_await ResumeOn(*ui_);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    co_await ResumeOn(*ui_);
    Log("Edit: seeking the preview failed: " + DescribeException(failure));
  }
  edit_.Seeking = false;
}

// A paused preview gets the plan of Timeline::PausedSeeks, which may hold several seeks and ask to
// play into the target; otherwise the plan is one seek to the time itself.
SeekPlan MainViewModel::EditSeeksFor(TimeSpan time) const {
  if (!edit_.Playing && edit_.PreviewProject) return Timeline::PausedSeeks(*edit_.PreviewProject, time);
  return SeekPlan{.Seeks = std::make_shared<const std::vector<TimeSpan>>(1, time), .PlayInto = false};
}

void MainViewModel::OnEditPlayback(TimeSpan position, bool playing) {
  CheckThread("OnEditPlayback");
  // Drops reports that would fight the view model: a playing report that arrives after a pause,
  // and positions sent during a seek or load, which would pull the playhead back to an old place.
  if ((playing && !edit_.Playing) || edit_.Seeking || edit_.LoadsPending > 0) return;
  SetEditPlayhead(ClampToEditLength(position));
  if (!playing) SetEditPlaying(false);
}

bool MainViewModel::SameEditTimeline(const std::optional<Project>& a, const std::optional<Project>& b) {
  // Two missing projects count as the same. The name is not compared below, so renaming a project
  // does not rebuild its preview.
  if (!a || !b) return !a && !b;
  return a->Id == b->Id && a->Footage == b->Footage && a->Tracks == b->Tracks && a->Segments == b->Segments &&
         a->Links == b->Links;
}

void MainViewModel::RefreshEditPreview() {
  CheckThread("RefreshEditPreview");
  // A project without segments counts as no preview, so removing the last segment also unloads the
  // engine and, through the id check below, resets the playhead and zoom.
  std::optional<Project> project = EditShowsPreview() ? OpenProject() : std::nullopt;
  const std::shared_ptr<IEditEngine> engine = edit_.Engine;
  if (!engine || SameEditTimeline(project, edit_.PreviewProject)) return;
  const auto idOf = [](const std::optional<Project>& p) { return p ? std::optional<std::string>(p->Id) : std::nullopt; };
  if (idOf(project) != idOf(edit_.PreviewProject)) {
    SetEditPlayhead(TimeSpan::zero());
    edit_.Zoom.reset();
  }
  // Stored before the load starts, because LoadEditPreviewAsync compares against it afterwards to
  // learn whether a newer timeline has taken over.
  edit_.PreviewProject = project;
  SetEditPlaying(false);
  // The edit may have shortened the timeline: a playhead at 10 s cannot stay there when only 6 s
  // are left.
  SetEditPlayhead(ClampToEditLength(edit_.Playhead));
  Notify("CanPlayEdit");
  // A count and not a flag, since a further edit can start a second load before the first ends;
  // playback reports stay ignored until the last one is done.
  ++edit_.LoadsPending;
  Track(LoadEditPreviewAsync(engine, std::move(project)));
}

Task<> MainViewModel::LoadEditPreviewAsync(std::shared_ptr<IEditEngine> engine, std::optional<Project> project) {
  const auto self = shared_from_this();
  // A copy, because project itself is moved into the engine but is needed for the comparison after
  // the load.
  const std::optional<Project> loaded = project;
  std::exception_ptr failure;
  try {
    co_await engine->LoadAsync(std::move(project));
  } catch (...) {
    failure = std::current_exception();
  }
  co_await ResumeOn(*ui_);
  --edit_.LoadsPending;
  if (failure) {
    Log("Edit: building the preview failed: " + DescribeException(failure));
    SetErrorMessage("The preview could not be built: " + ExceptionMessage(failure));
    co_return;
  }
  // Another edit came in during the load. Its own load brings the playhead back, so seeking here
  // would act on an outdated timeline.
  if (!SameEditTimeline(loaded, edit_.PreviewProject)) co_return;
  if (edit_.Playhead > TimeSpan::zero()) SeekEditPreview(edit_.Playhead);
  // Playing asked for while the preview was being built: the new preview starts paused.
  if (edit_.Playing) Track(PlayAfterSeeksAsync(engine, edit_.LastSeek));
}

}  // namespace pelmorant
