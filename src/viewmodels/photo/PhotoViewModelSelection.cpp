// The selection store of the photo view model: the selected layers, filtered by the state shown,
// and selecting the layer at a point or none.
#include <algorithm>

#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

// Ids whose layer is not in the shown state are skipped but stay in selection_, so a layer that an
// undo took away is selected again after a redo. The order of selection is kept.
std::vector<Guid> PhotoViewModel::SelectedIds() const {
  CheckThread("SelectedIds");
  const PhotoStatePtr current = Current();
  std::vector<Guid> ids;
  if (!current) return ids;
  std::copy_if(selection_.begin(), selection_.end(), std::back_inserter(ids),
               [&current](const Guid& id) { return current->Find(id) != nullptr; });
  return ids;
}

bool PhotoViewModel::HasSelection() const { return !SelectedIds().empty(); }

bool PhotoViewModel::HasGroup() const { return SelectedIds().size() >= 2; }

PhotoLayer PhotoViewModel::SelectedPastedImage() const {
  const std::vector<Guid> ids = SelectedIds();
  // One id left after the filter proves that there is a current state, so Current() needs no null
  // check here.
  return ids.size() == 1 ? Current()->Find(ids[0]) : nullptr;
}

bool PhotoViewModel::HasSelectedPastedImage() const { return SelectedPastedImage() != nullptr; }

std::optional<PastedPose> PhotoViewModel::SelectedPastedPose() const {
  const PhotoLayer layer = SelectedPastedImage();
  return layer ? Current()->PoseOf(layer->Id) : std::nullopt;
}

// Only a pasted picture counts as a target; a layer that carries a mark gives null.
PhotoLayer PhotoViewModel::ToolTarget() const {
  PhotoLayer layer = SelectedPastedImage();
  return layer && !layer->Mark ? layer : nullptr;
}

// To be called after selection_ has changed, as listeners read the new values back through the
// getters.
void PhotoViewModel::NotifySelection() {
  CheckThread("NotifySelection");
  Notify({"SelectedPastedImage", "SelectedPastedPose", "HasSelectedPastedImage", "SelectedIds", "HasSelection",
          "HasGroup", "GroupPoses"});
  NotifyMarks();
  KeepAreaMaskOnlyIfStillValid();
}

bool PhotoViewModel::SelectPastedAt(double x, double y) {
  CheckThread("SelectPastedAt");
  // Comes before Current() is read, so the hit test sees the state with the text committed, and
  // before the selection is lost.
  CommitCalloutText();
  const PhotoStatePtr current = Current();
  const PhotoLayer layer = current ? current->PastedAt(x, y, Tolerance()) : nullptr;
  // A miss clears the selection too, so clicking on empty space deselects.
  selection_.clear();
  if (layer) selection_.push_back(layer->Id);
  NotifySelection();
  return layer != nullptr;
}

void PhotoViewModel::ClearPastedSelection() {
  CheckThread("ClearPastedSelection");
  CommitCalloutText();
  selection_.clear();
  NotifySelection();
}

}  // namespace pelmorant
