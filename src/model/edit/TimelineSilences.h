#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/core/Result.h"
#include "model/edit/Project.h"
#include "model/edit/TimeRange.h"

namespace pelmorant::Timeline {

// A quiet stretch of the timeline shorter than this is not marked.
inline constexpr TimeSpan kShortestMarkedSilence{1'000'000};

// Cuts the timeline at the edges of the times when sound plays on unmuted audio tracks but none
// of it is audible (by each footage's silences, in its own time) and marks every segment inside
// such a stretch. Replaces the segments and the links.
Result<Project> MarkSilences(const Project& project, const std::map<std::string, std::vector<TimeRange>>& silences);

// Deletes the marked segments and closes the gaps they leave where no other segment lies; the
// segments that stay lose their marks. Replaces the segments and the links.
Result<Project> DeleteSilences(const Project& project);

}  // namespace pelmorant::Timeline
