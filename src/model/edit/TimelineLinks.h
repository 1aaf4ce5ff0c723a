#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/core/Result.h"
#include "model/edit/Project.h"

namespace pelmorant::Timeline {

// The project without those segments; links lose the removed ids, and a link left with fewer
// than two is dropped. Nothing moves to close the gaps. Replaces the segments and the links.
Project WithoutSegments(const Project& project, std::span<const std::string> segmentIds);

// Deletes the selected segments with their link groups. Replaces the segments and the links.
Result<Project> Delete(const Project& project, std::span<const std::string> selectedIds);

// Removes the footage and every segment that uses it; the media file stays. Replaces the
// footage, the segments and the links.
Result<Project> RemoveFootage(const Project& project, std::string_view footageId);

// Links the selected segments with their link groups into one link. Replaces the links.
Result<Project> Link(const Project& project, std::span<const std::string> selectedIds);

// Dissolves every link that holds a selected segment. Replaces the links.
Result<Project> Unlink(const Project& project, std::span<const std::string> selectedIds);

}  // namespace pelmorant::Timeline
