#pragma once

#include <optional>
#include <string>

#include "model/edit/Project.h"

namespace pelmorant {

// The rules that keep a project valid, which every edit keeps and the edits and the edit engine
// rely on: known footage and tracks, only footage with a picture on video tracks, no overlap on a
// track, positive lengths within the footage, links of two or more existing segments with no
// segment in two links, unique ids, volume 0 to 2, opacity 0 to 1, and times whose sums fit in
// 64 bits.
struct ProjectRules {
  // The first broken rule as one sentence; none for a valid project.
  static std::optional<std::string> Check(const Project& project);
};

}  // namespace pelmorant
