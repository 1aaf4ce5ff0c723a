#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/Result.h"
#include "model/edit/Project.h"

namespace pelmorant::Timeline {

// The shortest segment a trim leaves.
inline constexpr TimeSpan kShortestTrimmedSegment{1'000'000};

// The segment's link group as it would be after moving one edge to the time: all trimmed by one
// change that every member has room for (footage, neighbours, the shortest length). Empty for an
// unknown segment.
std::vector<Segment> Trimmed(const Project& project, std::string_view segmentId, TrimEdge edge, TimeSpan time);

// Trims the segment with its link group. Replaces the segments.
Result<Project> Trim(const Project& project, std::string_view segmentId, TrimEdge edge, TimeSpan time);

// The start moved so that the dragged span's start or end lies on the nearest segment edge (of
// the segments not ignored) or on the extra time, when one lies within the distance; else the
// start. Ties go to the earlier point: list order, a start before an end, the extra time last.
TimeSpan Snap(const Project& project, TimeSpan start, TimeSpan length, TimeSpan extra,
              std::span<const std::string> ignoreIds, TimeSpan distance);

}  // namespace pelmorant::Timeline
