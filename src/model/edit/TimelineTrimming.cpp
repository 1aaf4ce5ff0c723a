/*
 * Works out trims of a link group and the snapping of a dragged span. Trimmed turns the wanted
 * time into one change and passes it through the limit of each group member in turn, then applies
 * what is left to all of them. Trim puts that result into a project, while Snap stands apart and
 * only returns a start time.
 */
#include "model/edit/TimelineTrimming.h"

#include <algorithm>

#include "model/edit/TimelineEditing.h"

namespace pelmorant::Timeline {
namespace {

// The change limited so that `member` can take it at its end.
TimeSpan TrimmingLimitEnd(const Project& project, const Segment& member, TimeSpan change, TimeSpan shrink) {
  const pelmorant::Footage* footage = FindFootage(project, member.FootageId);
  // If the footage cannot be found, the part already used counts as all there is, so the end
  // cannot move later.
  const TimeSpan available = footage ? footage->Length : SaturatingTimeSum(member.InPoint, member.Length);
  TimeSpan next = TimeSpan::max();
  for (const Segment& other : Items(project.Segments)) {
    if (other.Id != member.Id && other.TrackId == member.TrackId && other.Start >= member.End()) {
      next = std::min(next, other.Start);
    }
  }
  // The end may move later by the smaller of the gap to the next segment and the unused rest of
  // the footage. With a gap of 2 s and 3 s of footage left, a wanted 5 s becomes 2 s.
  const TimeSpan grow = std::min(SaturatingTimeDifference(next, member.End()),
                                 SaturatingTimeDifference(available, SaturatingTimeSum(member.InPoint, member.Length)));
  return std::min(std::max(change, -shrink), std::max(grow, -shrink));
}

// The change limited so that `member` can take it at its start.
TimeSpan TrimmingLimitStart(const Project& project, const Segment& member, TimeSpan change, TimeSpan shrink) {
  TimeSpan previous = TimeSpan::zero();
  for (const Segment& other : Items(project.Segments)) {
    if (other.Id != member.Id && other.TrackId == member.TrackId && other.End() <= member.Start) {
      previous = std::max(previous, other.End());
    }
  }
  // Moving the start earlier uses up footage before InPoint as well as free track. With InPoint at
  // 1 s and a gap of 3 s, it can go back 1 s.
  const TimeSpan back = std::min(member.InPoint, SaturatingTimeDifference(member.Start, previous));
  return std::min(std::max(change, -back), std::max(-back, shrink));
}

}  // namespace

std::vector<Segment> Trimmed(const Project& project, std::string_view segmentId, TrimEdge edge, TimeSpan time) {
  const Segment* segment = FindSegment(project, segmentId);
  if (!segment) return {};
  std::vector<Segment> group = TimelineEditing::LinkGroupOf(project, segmentId);
  TimeSpan change = SaturatingTimeDifference(time, edge == TrimEdge::End ? segment->End() : segment->Start);
  for (const Segment& member : group) {
    // A member already at or below the shortest length gets zero here and cannot be shortened
    // further.
    const TimeSpan shrink =
        std::max(SaturatingTimeDifference(member.Length, kShortestTrimmedSegment), TimeSpan::zero());
    change = edge == TrimEdge::End ? TrimmingLimitEnd(project, member, change, shrink)
                                   : TrimmingLimitStart(project, member, change, shrink);
  }
  for (Segment& member : group) {
    if (edge == TrimEdge::End) {
      member.Length += change;
    } else {
      // InPoint moves with Start, so the remaining content keeps its time, and Length gives way,
      // so the end stays. Start 10 s, InPoint 2 s and Length 8 s, changed by 3 s, become 13 s, 5 s
      // and 5 s, still ending at 18 s.
      member.Start += change;
      member.InPoint += change;
      member.Length -= change;
    }
  }
  return group;
}

Result<Project> Trim(const Project& project, std::string_view segmentId, TrimEdge edge, TimeSpan time) {
  const std::vector<Segment> trimmed = Trimmed(project, segmentId, edge, time);
  if (trimmed.empty()) return TimelineEditing::Refused("That Segment is not in this Project.");
  return Result<Project>::Success(
      TimelineEditing::WithSegmentList(project, TimelineEditing::Replaced(project.Segments, trimmed)));
}

TimeSpan Snap(const Project& project, TimeSpan start, TimeSpan length, TimeSpan extra,
              std::span<const std::string> ignoreIds, TimeSpan distance) {
  if (distance <= TimeSpan::zero()) return start;
  const TimeSpan end = SaturatingTimeSum(start, length);
  std::optional<TimeSpan> best;
  const auto consider = [&](TimeSpan point) {
    for (const TimeSpan shift : {SaturatingTimeDifference(point, start), SaturatingTimeDifference(point, end)}) {
      // Checking the range first also makes the negation below safe from overflow, since a shift
      // that passes is never the smallest time.
      if (shift < -distance || shift > distance) continue;
      // The strict comparison keeps the first of two equally near points. For a span of 10 to 15
      // s, an edge at 15.4 s gives 0.4 s and one at 9.7 s gives -0.3 s, so the start becomes 9.7
      // s.
      if (!best || (shift < TimeSpan::zero() ? -shift : shift) < (*best < TimeSpan::zero() ? -*best : *best))
        best = shift;
    }
  };
  for (const Segment& segment : Items(project.Segments)) {
    if (TimelineEditing::Contains(ignoreIds, segment.Id)) continue;
    consider(segment.Start);
    consider(segment.End());
  }
  consider(extra);
  return best ? SaturatingTimeSum(start, *best) : start;
}

}  // namespace pelmorant::Timeline
