#pragma once

#include <optional>

#include "model/edit/Project.h"

namespace pelmorant::Timeline {

// The project with the footage of `moved`'s id replaced by `moved` (a located file: its new
// path and facts), every segment that uses it fitted to its length
// (TimelineEditing::FittedTo). None when the project has no such footage or a segment does not
// fit. Replaces the footage, and the segments when one was shortened.
std::optional<Project> Relocate(const Project& project, const pelmorant::Footage& moved);

}  // namespace pelmorant::Timeline
