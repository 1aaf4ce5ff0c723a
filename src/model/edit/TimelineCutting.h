#pragma once

#include <span>
#include <string>

#include "model/core/Result.h"
#include "model/edit/Project.h"

namespace pelmorant::Timeline {

// Cuts every segment that the time falls strictly inside into two pieces: the first keeps the
// id, the second gets a new one and follows all others in the list; links are divided at the
// time. Replaces the segments and the links.
Result<Project> Split(const Project& project, TimeSpan time);

// Merges pieces of the same footage that continue each other where the selection (with its link
// groups) touches them, and takes the silence mark off the selected pieces. Replaces the
// segments and the links.
Result<Project> Join(const Project& project, std::span<const std::string> selectedIds);

}  // namespace pelmorant::Timeline
