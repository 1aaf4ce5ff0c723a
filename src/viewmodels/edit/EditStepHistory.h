#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/edit/Project.h"

namespace pelmorant {

// One undoable change of a project: the project as it was and as it became.
struct EditStep {
  Project Before;
  Project After;

  static constexpr std::string_view kRecordName = "EditStep";
  static constexpr std::string_view kMemberNames[] = {"Before", "After"};
  auto Members() const { return std::tie(Before, After); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditStep& a, const EditStep& b) { return RecordEquals(a, b); }
};

// The video editor's undo and redo stacks, per project id, for the run. No depth limit.
class EditStepHistory {
 public:
  struct Stacks {
    std::vector<EditStep> Undo;
    std::vector<EditStep> Redo;
  };

  // The project's stacks, made empty the first time.
  Stacks& Of(const std::string& projectId) { return stacks_[projectId]; }

  // The project's stacks, or null when they were never asked for.
  Stacks* Find(std::string_view projectId) {
    const auto found = stacks_.find(projectId);
    return found == stacks_.end() ? nullptr : &found->second;
  }

  // Pushes the step on the undo stack of its project (the after state's id) and empties its redo
  // stack.
  void Record(EditStep step) {
    Stacks& stacks = Of(step.After.Id);
    stacks.Redo.clear();
    stacks.Undo.push_back(std::move(step));
  }

 private:
  std::map<std::string, Stacks, std::less<>> stacks_;
};

}  // namespace pelmorant
