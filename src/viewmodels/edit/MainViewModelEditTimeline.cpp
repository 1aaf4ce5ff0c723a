// The one way the video editor's timeline commands change the open project, with its undo step.
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

bool MainViewModel::ChangeEditTimeline(const EditFunction& edit) {
  CheckThread("ChangeEditTimeline");
  std::optional<Project> before = OpenProject();
  if (!before) return false;
  Result<Project> edited = edit(*before);
  if (!edited.Ok()) {
    SetErrorMessage(*edited.Error());
    return false;
  }
  Project after = std::move(edited).Value();
  if (!ChangeEditProject(after)) return false;
  OnEditTimelineChanged(std::move(*before), std::move(after));
  return true;
}

void MainViewModel::OnEditTimelineChanged(Project before, Project after) {
  CheckThread("OnEditTimelineChanged");
  edit_.History.Record(EditStep{.Before = std::move(before), .After = std::move(after)});
}

const EditStepHistory::Stacks& MainViewModel::EditHistoryOf(const std::string& projectId) {
  return edit_.History.Of(projectId);
}

}  // namespace pelmorant
