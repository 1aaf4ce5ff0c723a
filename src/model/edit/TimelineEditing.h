#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/core/Result.h"
#include "model/edit/Project.h"
#include "model/edit/Timeline.h"

// What the timeline edits share: building new lists and refusing an edit.
namespace pelmorant::TimelineEditing {

template <typename T>
ProjectList<T> NewList(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

// A changeable copy of a list (empty for an absent one).
template <typename T>
std::vector<T> CopyOf(const ProjectList<T>& list) {
  const auto items = Timeline::Items(list);
  return std::vector<T>(items.begin(), items.end());
}

inline Result<Project> Refused(std::string message) { return Result<Project>::Fail(std::move(message)); }

inline bool Contains(std::span<const std::string> ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The known ids, each with its link group, in the project's segment order.
std::vector<std::string> WithLinkGroups(const Project& project, std::span<const std::string> ids);

// The segments of the segment's link group, in the project's order.
std::vector<Segment> LinkGroupOf(const Project& project, std::string_view segmentId);

// The segments with each of `changed` put in place of the segment with its id; order kept.
std::vector<Segment> Replaced(const ProjectList<Segment>& segments, std::span<const Segment> changed);

// The project with a new segment list.
Project WithSegmentList(const Project& project, std::vector<Segment> segments);

// The segment cut to end within footage of `length`, or none when its piece starts at or after
// that length or ends more than 0.05 s past it: footage that is a little shorter than before
// (a copy or a moved file) shortens the segments that use it, a much shorter one is refused.
std::optional<Segment> FittedTo(const Segment& segment, TimeSpan length);

}  // namespace pelmorant::TimelineEditing
