/*
 * Helpers that widen a selection to whole link groups, swap segments in a list, and fit a segment
 * to footage of another length; they return new values and leave the project as it was.
 */
#include "model/edit/TimelineEditing.h"

namespace pelmorant::TimelineEditing {

std::vector<std::string> WithLinkGroups(const Project& project, std::span<const std::string> ids) {
  std::vector<std::string> grouped;
  for (const std::string& id : Timeline::Known(project, ids)) {
    for (std::string& member : Timeline::WithLink(project, id)) grouped.push_back(std::move(member));
  }
  // The second pass through Known removes the repeats that arise when two given ids share a link,
  // and restores project order.
  return Timeline::Known(project, grouped);
}

std::vector<Segment> LinkGroupOf(const Project& project, std::string_view segmentId) {
  const std::vector<std::string> ids = Timeline::WithLink(project, segmentId);
  std::vector<Segment> group;
  for (const Segment& segment : Timeline::Items(project.Segments)) {
    if (Contains(ids, segment.Id)) group.push_back(segment);
  }
  return group;
}

std::vector<Segment> Replaced(const ProjectList<Segment>& segments, std::span<const Segment> changed) {
  std::vector<Segment> result = CopyOf(segments);
  for (Segment& segment : result) {
    const auto match =
        std::find_if(changed.begin(), changed.end(), [&](const Segment& other) { return other.Id == segment.Id; });
    if (match != changed.end()) segment = *match;
  }
  return result;
}

Project WithSegmentList(const Project& project, std::vector<Segment> segments) {
  Project changed = project;
  changed.Segments = NewList(std::move(segments));
  return changed;
}

std::optional<Segment> FittedTo(const Segment& segment, TimeSpan length) {
  // 0.05 s: how far a segment's piece may end past the footage's end.
  constexpr TimeSpan kShorterFootageAllowance{500'000};
  const TimeSpan footageEnd = SaturatingTimeSum(segment.InPoint, segment.Length);
  // For in-point 2 s and length 8 s, footage of 9.96 s is 0.04 s short and the segment shrinks to
  // 7.96 s; footage of 9.9 s is refused. The in-point test keeps the fitted length above zero.
  if (SaturatingTimeDifference(footageEnd, length) > kShorterFootageAllowance || segment.InPoint >= length) {
    return std::nullopt;
  }
  Segment fitted = segment;
  fitted.Length = std::min(segment.Length, length - segment.InPoint);
  return fitted;
}

}  // namespace pelmorant::TimelineEditing
