// The video editor's timeline commands: trimming, moving and placing with their drag previews,
// the selection commands with their announcements, tracks, muting, volume and pictures on upper
// tracks. Each changes the project through ChangeEditTimeline, one undo step.
#include <algorithm>
#include <filesystem>

#include "model/core/Rounding.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineCutting.h"
#include "model/edit/TimelineLinks.h"
#include "model/edit/TimelinePlacing.h"
#include "model/edit/TimelineTracks.h"
#include "model/edit/TimelineTrimming.h"
#include "model/edit/TimelineUpper.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Adds up the Segments of the whole project. The split, delete and join commands take this count
// before and after their change and announce the difference.
std::size_t SegmentCount(const Project& project) { return Timeline::Items(project.Segments).size(); }

// The error_code overload reports a failed lookup by returning false instead of throwing, so a
// path that cannot be checked counts as missing.
bool FileMissing(const EditFootageItem& row) {
  std::error_code error;
  return !std::filesystem::exists(row.Path, error);
}

// The places are an empty list, not a null pointer, so whoever draws the preview can walk them
// without a check. The start is the time as given, without snapping.
EditDropTarget Refused(TimeSpan time) {
  return EditDropTarget{.Allowed = false, .Start = time, .Places = std::make_shared<const std::vector<EditDropPlace>>()};
}

// Copies track, start and length out of the segments, so the preview holds nothing that points
// into the caller's temporary list.
EditDropTarget TargetOf(bool allowed, TimeSpan start, const std::vector<Segment>& segments) {
  std::vector<EditDropPlace> places;
  for (const Segment& segment : segments) places.push_back({segment.TrackId, segment.Start, segment.Length});
  return EditDropTarget{allowed, start, std::make_shared<const std::vector<EditDropPlace>>(std::move(places))};
}

}  // namespace

// Only 1 takes the singular; 0 reads "0 Segments".
std::string MainViewModel::Segments(std::size_t count) {
  return count == 1 ? "1 Segment" : std::to_string(count) + " Segments";
}

// An edge is a single point, so Snap gets a length of zero here, where MoveStart passes the
// Segment's full length. The preview and the trim itself both go through this method, so with the
// same input they land on the same time.
TimeSpan MainViewModel::TrimTo(const Project& project, std::string_view segmentId, TimeSpan time,
                               TimeSpan tolerance) const {
  const std::vector<std::string> group = Timeline::WithLink(project, segmentId);
  return Timeline::Snap(project, time, TimeSpan::zero(), edit_.Playhead, group, tolerance);
}

EditDropTarget MainViewModel::EditTrimTarget(std::string_view segmentId, TrimEdge edge, TimeSpan time,
                                             TimeSpan tolerance) const {
  const std::optional<Project> open = OpenProject();
  if (!open) return Refused(time);
  const TimeSpan to = TrimTo(*open, segmentId, time, tolerance);
  // An empty list is how a trim that cannot be done shows itself. It becomes Allowed = false
  // below, with nothing to draw, while the snapped time is still reported.
  const std::vector<Segment> trimmed = Timeline::Trimmed(*open, segmentId, edge, to);
  return TargetOf(!trimmed.empty(), to, trimmed);
}

bool MainViewModel::TrimEditSegment(std::string_view segmentId, TrimEdge edge, TimeSpan time, TimeSpan tolerance) {
  CheckThread("TrimEditSegment");
  const std::optional<Project> open = OpenProject();
  if (!open) return false;
  const TimeSpan to = TrimTo(*open, segmentId, time, tolerance);
  const std::vector<Segment> trimmed = Timeline::Trimmed(*open, segmentId, edge, to);
  // Whole Segments are compared, so any changed field counts as a trim. For an empty list all_of
  // is true, so a trim that yields no Segments also ends here with false and never reaches
  // ChangeEditTimeline.
  const bool unchanged = std::all_of(trimmed.begin(), trimmed.end(), [&open](const Segment& segment) {
    const Segment* now = Timeline::FindSegment(*open, segment.Id);
    return now && *now == segment;
  });
  if (unchanged) return false;
  // The time was snapped above and is fixed from here on; only the trim itself is worked out on
  // the project that is handed in.
  return ChangeEditTimeline([&](const Project& project) { return Timeline::Trim(project, segmentId, edge, to); });
}

// An unknown id gives back the time unsnapped, because there is no length to snap with. The result
// is not held at zero here, unlike in PlaceStart.
TimeSpan MainViewModel::MoveStart(const Project& project, std::string_view segmentId, TimeSpan time,
                                  TimeSpan tolerance) const {
  const Segment* segment = Timeline::FindSegment(project, segmentId);
  if (!segment) return time;
  // The Segments linked to the dragged one are passed to Snap along with it, as one group.
  const std::vector<std::string> group = Timeline::WithLink(project, segmentId);
  return Timeline::Snap(project, time, segment->Length, edit_.Playhead, group, tolerance);
}

EditDropTarget MainViewModel::EditMoveTarget(std::string_view segmentId, std::string_view trackId, TimeSpan time,
                                             TimeSpan tolerance) const {
  const std::optional<Project> open = OpenProject();
  if (!open) return Refused(time);
  const TimeSpan start = MoveStart(*open, segmentId, time, tolerance);
  const std::vector<Segment> moved = Timeline::Moved(*open, segmentId, trackId, start);
  // The moved list can hold linked Segments as well, so the dragged one is looked up by id. Its
  // own start is what gets reported, as Moved may have put it elsewhere than the snapped start;
  // that start is the fallback when the list lacks it.
  const auto itself =
      std::find_if(moved.begin(), moved.end(), [segmentId](const Segment& segment) { return segment.Id == segmentId; });
  // Moved only supplies the places to draw. Whether the drop is allowed comes from a trial Move,
  // whose resulting project is thrown away.
  return TargetOf(Timeline::Move(*open, segmentId, trackId, start).Ok(),
                  itself == moved.end() ? start : itself->Start, moved);
}

bool MainViewModel::MoveEditSegment(std::string_view segmentId, std::string_view trackId, TimeSpan time,
                                    TimeSpan tolerance) {
  CheckThread("MoveEditSegment");
  const std::optional<Project> open = OpenProject();
  if (!open) return false;
  const TimeSpan start = MoveStart(*open, segmentId, time, tolerance);
  const std::vector<Segment> moved = Timeline::Moved(*open, segmentId, trackId, start);
  // Only start and track matter for a move. Dropping a Segment back where it was therefore leaves
  // no undo step, and an empty list counts as unchanged too.
  const bool unchanged = std::all_of(moved.begin(), moved.end(), [&open](const Segment& segment) {
    const Segment* now = Timeline::FindSegment(*open, segment.Id);
    return now && now->Start == segment.Start && now->TrackId == segment.TrackId;
  });
  if (unchanged) return false;
  return ChangeEditTimeline(
      [&](const Project& project) { return Timeline::Move(project, segmentId, trackId, start); });
}

// The group is empty because the new Segment is not on the timeline yet. Snapping comes first and
// the limit last, so a snapped start of -2 seconds becomes 0.
TimeSpan MainViewModel::PlaceStart(const Project& project, const Footage& footage, TimeSpan time,
                                   TimeSpan tolerance) const {
  const TimeSpan start = Timeline::Snap(project, time, footage.Length, edit_.Playhead, {}, tolerance);
  return std::max(TimeSpan::zero(), start);
}

EditDropTarget MainViewModel::EditPlaceTarget(const EditFootageItem& row, const std::optional<std::string>& trackId,
                                              TimeSpan time, TimeSpan tolerance) const {
  const std::optional<Project> open = OpenProject();
  // One null covers two cases: no project is open, or the row's Footage is no longer in it.
  const Footage* footage = open ? Timeline::FindFootage(*open, row.Id) : nullptr;
  if (!footage) return Refused(time);
  const TimeSpan start = PlaceStart(*open, *footage, time, tolerance);
  // A trial run on a copy of the project. A track id without a value is passed on as it is, both
  // to PlaceAt and to the preview's single place.
  const bool allowed = Timeline::PlaceAt(*open, row.Id, FileMissing(row), trackId, start).Ok();
  return EditDropTarget{allowed, start,
                        std::make_shared<const std::vector<EditDropPlace>>(
                            std::vector<EditDropPlace>{{trackId, start, footage->Length}})};
}

bool MainViewModel::PlaceEditFootageAt(const EditFootageItem& row, const std::optional<std::string>& trackId,
                                       TimeSpan time, TimeSpan tolerance) {
  CheckThread("PlaceEditFootageAt");
  // The disk is asked once, before the change begins, and the callback only uses the answer.
  const bool missing = FileMissing(row);
  return ChangeEditTimeline([&](const Project& project) -> Result<Project> {
    const Footage* footage = Timeline::FindFootage(project, row.Id);
    // PlaceStart needs the Footage's length, so a row that has gone stale has to stop here, as a
    // failed Result with a text.
    if (!footage) return Result<Project>::Fail("That Footage is not in this Project.");
    // Snapping happens inside the callback, against the same project that receives the Segment.
    return Timeline::PlaceAt(project, row.Id, missing, trackId, PlaceStart(project, *footage, time, tolerance));
  });
}

// Needs no time, track or tolerance: PlaceAtEnd finds the position, so neither snapping nor the
// playhead plays a part.
bool MainViewModel::PlaceEditFootage(const EditFootageItem& row) {
  CheckThread("PlaceEditFootage");
  const bool missing = FileMissing(row);
  return ChangeEditTimeline([&](const Project& project) { return Timeline::PlaceAtEnd(project, row.Id, missing); });
}

std::optional<std::string> MainViewModel::SplitEditAtPlayhead() {
  CheckThread("SplitEditAtPlayhead");
  const std::optional<Project> before = OpenProject();
  if (!before) return std::nullopt;
  // Taken by value, so the cut falls where the playhead stood when the command began.
  const TimeSpan at = edit_.Playhead;
  if (!ChangeEditTimeline([at](const Project& project) { return Timeline::Split(project, at); })) return std::nullopt;
  // Each cut shows up as growth of the count: from 5 Segments to 8 is announced as "Split 3
  // Segments".
  return "Split " + Segments(SegmentCount(*OpenProject()) - SegmentCount(*before));
}

std::optional<std::string> MainViewModel::DeleteEditSelection() {
  CheckThread("DeleteEditSelection");
  const std::optional<Project> before = OpenProject();
  // A copy, so the ids given to Delete stay the same even if the change updates the live
  // selection.
  const std::vector<std::string> selection = edit_.Selection;
  if (!before || !ChangeEditTimeline([&](const Project& p) { return Timeline::Delete(p, selection); })) {
    return std::nullopt;
  }
  // The number comes from the project and not from the selection, so Segments that Delete took
  // along are counted as well.
  return "Deleted " + Segments(SegmentCount(*before) - SegmentCount(*OpenProject()));
}

std::optional<std::string> MainViewModel::JoinEditSelection() {
  CheckThread("JoinEditSelection");
  const std::optional<Project> before = OpenProject();
  const std::vector<std::string> selection = edit_.Selection;
  if (!before || !ChangeEditTimeline([&](const Project& p) { return Timeline::Join(p, selection); })) {
    return std::nullopt;
  }
  const std::size_t after = SegmentCount(*OpenProject());
  // The number is how far the count fell, so 8 Segments becoming 6 reads "Joined 2 Segments". The
  // comparison also keeps the unsigned subtraction from wrapping around.
  if (after < SegmentCount(*before)) return "Joined " + Segments(SegmentCount(*before) - after);
  return "Kept as sound, no longer a silence";
}

std::optional<std::string> MainViewModel::LinkEditSelection() {
  CheckThread("LinkEditSelection");
  const std::vector<std::string> selection = edit_.Selection;
  if (!OpenProject() || !ChangeEditTimeline([&](const Project& p) { return Timeline::Link(p, selection); })) {
    return std::nullopt;
  }
  // Counts the group of the first selected Segment after the change, so members beyond the
  // selection are included. The check for an empty selection protects front().
  return "Linked " + Segments(selection.empty() ? 0 : Timeline::WithLink(*OpenProject(), selection.front()).size());
}

std::optional<std::string> MainViewModel::UnlinkEditSelection() {
  CheckThread("UnlinkEditSelection");
  const std::optional<Project> before = OpenProject();
  if (!before) return std::nullopt;
  const std::vector<std::string> selection = edit_.Selection;
  std::size_t linked = 0;
  // Counted before the change, while the links still exist. Looping over links rather than over
  // the selection means two selected Segments of one link do not count it twice.
  for (const Link& link : Timeline::Items(before->Links)) {
    const auto ids = Timeline::Items(link.Segments);
    if (std::any_of(ids.begin(), ids.end(), [this](const std::string& id) { return IsEditSelected(id); })) {
      // One selected member is enough to count its whole link: with one half of a pair selected,
      // this adds 2.
      linked += ids.size();
    }
  }
  if (!ChangeEditTimeline([&](const Project& p) { return Timeline::Unlink(p, selection); })) return std::nullopt;
  return "Unlinked " + Segments(linked);
}

bool MainViewModel::AddEditTrack(TrackKind kind) {
  CheckThread("AddEditTrack");
  return ChangeEditTimeline([kind](const Project& project) { return Timeline::AddTrack(project, kind); });
}

// No value means there are no Segments to warn about, and a row without a list counts as empty.
// The number comes from the row, not from the open project.
std::optional<std::string> MainViewModel::EditTrackRemovePrompt(const EditTrackItem& row) {
  const std::size_t count = row.Segments ? row.Segments->size() : 0;
  if (count == 0) return std::nullopt;
  if (count == 1) return row.Name + " has 1 Segment. It is removed with it.";
  return row.Name + " has " + std::to_string(count) + " Segments. They are removed with it.";
}

bool MainViewModel::RemoveEditTrack(const EditTrackItem& row) {
  CheckThread("RemoveEditTrack");
  return ChangeEditTimeline([&row](const Project& project) { return Timeline::RemoveTrack(project, row.Id); });
}

bool MainViewModel::MuteEditTrack(const EditTrackItem& row, bool muted) {
  CheckThread("MuteEditTrack");
  const std::optional<Project> open = OpenProject();
  const pelmorant::Track* track = open ? Timeline::FindTrack(*open, row.Id) : nullptr;
  // Setting the state the track already has would only leave an empty undo step. A track that is
  // not found goes on to Mute, which decides what happens.
  if (track && track->Muted == muted) return false;
  return ChangeEditTimeline([&row, muted](const Project& project) { return Timeline::Mute(project, row.Id, muted); });
}

bool MainViewModel::SetEditSegmentVolume(std::int32_t percent) {
  CheckThread("SetEditSegmentVolume");
  const std::vector<Segment> sounds = SelectedEditSounds();
  // Compared in whole percents, as the caller gives them: a stored volume of 0.504 rounds to 50,
  // so setting 50 changes nothing. One differing Segment is enough to go on, and without selected
  // sounds the method ends with false.
  const bool differs = std::any_of(sounds.begin(), sounds.end(), [percent](const Segment& segment) {
    return RoundHalfEvenToInt(Timeline::VolumeOf(segment) * 100.0) != percent;
  });
  if (!differs) return false;
  const std::vector<std::string> selection = edit_.Selection;
  return ChangeEditTimeline(
      [&](const Project& project) { return Timeline::SetVolume(project, selection, percent / 100.0); });
}

bool MainViewModel::MoveEditOverlay(PixelRect rect) {
  CheckThread("MoveEditOverlay");
  const std::shared_ptr<EditOverlayItem> overlay = EditSelectedOverlay();
  if (!overlay || rect == overlay->Place) return false;
  // A trial run, because SetPlace may adjust the rectangle. If the adjusted place equals the
  // present one, the drag would leave an undo step without a visible change. A refused trial goes
  // on to ChangeEditTimeline instead of ending here.
  const Result<Project> placed = Timeline::SetPlace(*OpenProject(), overlay->SegmentId, rect);
  if (placed.Ok()) {
    const Segment* segment = Timeline::FindSegment(placed.Value(), overlay->SegmentId);
    if (segment && Timeline::PlaceOf(placed.Value(), *segment) == overlay->Place) return false;
  }
  return ChangeEditTimeline(
      [&](const Project& project) { return Timeline::SetPlace(project, overlay->SegmentId, rect); });
}

bool MainViewModel::SetEditOverlayOpacity(double percent) {
  CheckThread("SetEditOverlayOpacity");
  const std::shared_ptr<EditOverlayItem> overlay = EditSelectedOverlay();
  // The row holds percents and the project a fraction, so 40 is compared as 40 and stored as 0.4.
  if (!overlay || percent == overlay->OpacityPercent) return false;
  return ChangeEditTimeline(
      [&](const Project& project) { return Timeline::SetOpacity(project, overlay->SegmentId, percent / 100.0); });
}

}  // namespace pelmorant
