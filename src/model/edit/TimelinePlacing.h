#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/Result.h"
#include "model/edit/Project.h"

namespace pelmorant::Timeline {

// The footage when it can be placed: it is in the project, its file is there (the caller tells)
// and it has a length.
Result<pelmorant::Footage> Placeable(const Project& project, std::string_view footageId, bool fileMissing);

// Places the footage where the main track ends. Replaces the tracks, the segments and the links.
Result<Project> PlaceAtEnd(const Project& project, std::string_view footageId, bool fileMissing);

// Places the footage where it is dropped: on the given track (of its kind), or on a new track
// without one; a negative start places at zero. Replaces the tracks, the segments and the links.
Result<Project> PlaceAt(const Project& project, std::string_view footageId, bool fileMissing,
                        const std::optional<std::string>& trackId, TimeSpan start);

// The step the two above share: the picture on the track (a new video track without one) and the
// sound on the first free audio track (or a new one), linked together. Exact keeps the picture,
// or sound footage, on the given track and refuses an overlap there. Replaces the tracks, the
// segments and the links.
Result<Project> Place(const Project& project, const pelmorant::Footage& footage,
                      const std::optional<std::string>& trackId, TimeSpan start, bool exact);

// The segment's link group as it would be after the move: all shifted alike (never before zero),
// the segment itself on the given track. Empty for an unknown segment.
std::vector<Segment> Moved(const Project& project, std::string_view segmentId, std::string_view trackId,
                           TimeSpan start);

// Moves the segment with its link group. Replaces the segments.
Result<Project> Move(const Project& project, std::string_view segmentId, std::string_view trackId, TimeSpan start);

}  // namespace pelmorant::Timeline
