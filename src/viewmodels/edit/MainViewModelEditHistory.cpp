// Undo and redo of the video editor's timeline, per project.
#include "viewmodels/edit/EditStepRestore.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

bool MainViewModel::StepEdit(bool undo) {
  CheckThread("StepEdit");
  const std::optional<Project> open = OpenProject();
  if (!open) return false;
  EditStepHistory::Stacks* stacks = edit_.History.Find(open->Id);
  if (!stacks) return false;
  std::vector<EditStep>& from = undo ? stacks->Undo : stacks->Redo;
  std::vector<EditStep>& to = undo ? stacks->Redo : stacks->Undo;
  if (from.empty()) return false;
  const EditStep& step = from.back();
  // Undo takes the project from After back to Before and redo from Before to After, so one stored
  // step serves both directions.
  Result<Project> restored =
      RestoredProject(*open, undo ? step.Before : step.After, undo ? step.After : step.Before, undo);
  if (!restored.Ok()) {
    SetErrorMessage(*restored.Error());
    return false;
  }
  // The step changes stacks only once the restored project is saved, so a failed restore or save
  // leaves both stacks as they were.
  if (!ChangeEditProject(std::move(restored).Value())) return false;
  to.push_back(std::move(from.back()));
  from.pop_back();
  return true;
}

}  // namespace pelmorant
