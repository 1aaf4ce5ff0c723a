#pragma once

#include "model/core/Result.h"
#include "model/edit/Project.h"

namespace pelmorant {

// The project that undoing (or redoing) a step gives from the current project: its id and name,
// the target state's tracks, segments and links, and footage that keeps what changed outside the
// history: the target's footage that the current project still has (as the current project has
// it, so a located path survives) or that the step had not added, then the current footage
// neither state knows. Segments ending at most 0.05 s past their footage are shortened; beyond
// that, or when the result breaks the project rules, the step is refused with "This step cannot
// be undone: " (or "redone: ") + the file name + " is shorter than its Segments." or the rules'
// sentence.
Result<Project> RestoredProject(const Project& current, const Project& target, const Project& other, bool undo);

}  // namespace pelmorant
