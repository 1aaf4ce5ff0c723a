// The video editor's selection of segments, by pointer and by keyboard, and the playhead nudge.
#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"
#include "model/edit/Timeline.h"
#include "model/settings/ScreenRecordingSettings.h"
#include "model/time/Ticks.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// The old selection is cleared before the id is looked up, so no id, an unknown id or no open
// project all end with nothing selected. A known id brings in every segment that WithLink names
// for it. The timeline is refreshed in each case.
void MainViewModel::SelectEditSegment(const std::optional<std::string>& segmentId) {
  CheckThread("SelectEditSegment");
  edit_.Selection.clear();
  const std::optional<Project> open = OpenProject();
  if (segmentId && open && Timeline::FindSegment(*open, *segmentId)) {
    edit_.Selection = Timeline::WithLink(*open, *segmentId);
  }
  RefreshEditTimeline();
}

// The state of the given segment decides for its whole linked group. With A and B linked and only
// A selected, toggling A removes A, while toggling B adds just B.
void MainViewModel::ToggleEditSegment(const std::string& segmentId) {
  CheckThread("ToggleEditSegment");
  const std::optional<Project> open = OpenProject();
  // Unlike SelectEditSegment, an unknown id leaves the selection as it was.
  if (!open || !Timeline::FindSegment(*open, segmentId)) return;
  const std::vector<std::string> group = Timeline::WithLink(*open, segmentId);
  if (IsEditSelected(segmentId)) {
    std::erase_if(edit_.Selection, [&group](const std::string& id) {
      return std::find(group.begin(), group.end(), id) != group.end();
    });
  } else {
    for (const std::string& id : group) {
      // Skipping ids that are already selected keeps the list free of duplicates.
      if (!IsEditSelected(id)) edit_.Selection.push_back(id);
    }
  }
  RefreshEditTimeline();
}

// Moves from the selected block to its neighbour: a direction of zero or less goes back from the
// first selected row, a positive one goes on from the last. With rows A, B, C, D and B and C
// selected, the targets are A and D.
std::optional<EditSegmentItem> MainViewModel::SelectNextEditSegment(int direction, bool extend) {
  CheckThread("SelectNextEditSegment");
  // Every row's segments by start, equal starts in the order of their rows.
  const auto ordered = [this] {
    std::vector<EditSegmentItem> rows;
    for (const auto& track : edit_.TrackItems->Items()) rows.insert(rows.end(), track->Segments->begin(), track->Segments->end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Start < b.Start; });
    return rows;
  };
  const std::vector<EditSegmentItem> rows = ordered();
  if (rows.empty()) return std::nullopt;
  const auto first = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.IsSelected; });
  const auto last = std::find_if(rows.rbegin(), rows.rend(), [](const auto& row) { return row.IsSelected; });
  const bool anySelected = first != rows.end();
  std::optional<std::string> target;
  if (!anySelected) {
    target = direction <= 0 ? rows.back().Id : rows.front().Id;
  } else if (direction <= 0) {
    // The reverse iterator made from first points at the row before it, so the walk starts just
    // left of the selection.
    for (auto it = std::make_reverse_iterator(first); it != rows.rend(); ++it) {
      if (!it->IsSelected) {
        target = it->Id;
        break;
      }
    }
  } else {
    // The base of a reverse iterator is the row after the one it shows, so the selected row itself
    // is skipped.
    for (auto it = last.base(); it != rows.end(); ++it) {
      if (!it->IsSelected) {
        target = it->Id;
        break;
      }
    }
  }
  // Gathers the rows again, because the copies in rows still carry the IsSelected flags from
  // before the change.
  const auto rebuilt = [&](const std::optional<std::string>& id) -> std::optional<EditSegmentItem> {
    for (const EditSegmentItem& row : ordered()) {
      if (id ? row.Id == *id : row.IsSelected) return row;
    }
    return std::nullopt;
  };
  // The target was chosen among unselected rows, so the toggle adds it and its linked segments.
  if (extend && anySelected && target) {
    ToggleEditSegment(*target);
    return rebuilt(target);
  }
  // At either end there is no target: the selection stays and its first row is returned.
  if (target) SelectEditSegment(target);
  return rebuilt(std::nullopt);
}

void MainViewModel::NudgeEditPlayhead(int steps, bool bySeconds) {
  CheckThread("NudgeEditPlayhead");
  if (EditLength() <= TimeSpan::zero() || steps == 0) return;
  const std::int64_t playhead = edit_.Playhead.count();
  std::int64_t next = 0;
  if (bySeconds) {
    // The sum is made in double and saturated, so a huge step count cannot overflow the tick
    // count.
    next = SaturatingCast<std::int64_t>(double(playhead) + double(steps) * double(kTicksPerSecond));
  } else {
    const double rate = screen_.Settings.Valid().FramesPerSecond;
    const double frame = double(playhead) / double(kTicksPerSecond) * rate;
    // A playhead between two frames moves to the nearest frame boundary in the direction of
    // travel: from frame 10.4, one step forward is 10 + 1 = 11 and one back is 11 - 1 = 10. The
    // 0.001 absorbs the rounding to whole ticks; without it a playhead at frame 9.9999 would floor
    // to 9 and one step forward would only reach 10.
    const double whole = steps <= 0 ? std::ceil(frame - 0.001) : std::floor(frame + 0.001);
    next = SaturatingCast<std::int64_t>(RoundHalfEven((whole + steps) * double(kTicksPerSecond) / rate));
  }
  SeekEditPreview(TimeSpan(next));
  // The playhead is read back after the seek, so the view follows where it really ended up.
  ShowEditTime(edit_.Playhead);
}

TimeSpan MainViewModel::ClampToEditLength(TimeSpan time) const {
  if (time < TimeSpan::zero()) return TimeSpan::zero();
  return std::min(time, EditLength());
}

// Stores the time as given, without clamping, and an unchanged time sends no notification.
void MainViewModel::SetEditPlayhead(TimeSpan time) {
  CheckThread("SetEditPlayhead");
  if (edit_.Playhead == time) return;
  edit_.Playhead = time;
  Notify({"EditPlayhead", "EditTimeText", "CanSplitEdit"});
}

}  // namespace pelmorant
