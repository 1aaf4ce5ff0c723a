// The history block of the photo view model: pending edits, pushes, undo and redo, and the
// question asked before quitting with unsaved pictures.
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

// Keeps an edit that is shown but not yet in the history, and either moves it there or drops it.
// pendingState_ holds the shown state; pendingTextEdit_ or pendingTarget_ says that it is to be
// pushed before the next edit, and without either it is a drag that can be dropped. Edits
// therefore call CommitCalloutText, build on Committed and call Push, which clears all three
// fields, adds the step and announces the change.
void PhotoViewModel::ClearPending() {
  pendingState_.reset();
  pendingTextEdit_ = false;
  pendingTarget_.reset();
}

void PhotoViewModel::CommitCalloutText() {
  CheckThread("CommitCalloutText");
  if (!pendingTextEdit_ && !pendingTarget_) return;
  pendingTextEdit_ = false;
  pendingTarget_.reset();
  // Push takes its argument by value, so its own reference keeps the state alive when ClearPending
  // resets this field.
  if (pendingState_) Push(pendingState_);
}

void PhotoViewModel::Push(PhotoStatePtr state) {
  CheckThread("Push");
  ClearPending();
  if (PhotoHistory* history = CurrentHistory(); history && state) history->Push(std::move(state));
  Changed();
}

void PhotoViewModel::Edit(const std::function<PhotoFrame(const PhotoFrame&)>& change) {
  CheckThread("Edit");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) return;
  Push(std::make_shared<const PhotoState>(committed->Pixels, change(committed->Frame), committed->Pasted,
                                          committed->Adjustments));
}

// Leaves pendingTextEdit_ and pendingTarget_ to the caller; without either, the preview counts as
// a drag.
void PhotoViewModel::Preview(PhotoStatePtr state) {
  CheckThread("Preview");
  if (!Committed()) return;
  pendingState_ = std::move(state);
  Notify({"Current", "Angle", "AngleText"});
  NotifySelection();
}

void PhotoViewModel::CancelDrag() {
  CheckThread("CancelDrag");
  CommitCalloutText();
  // If the commit above pushed something, pendingState_ is already empty, so what is left here is
  // a drag.
  if (!pendingState_) return;
  pendingState_.reset();
  Notify({"Current", "Angle", "AngleText"});
  NotifySelection();
}

bool PhotoViewModel::RetractPlacement(const PhotoStatePtr& state) {
  CheckThread("RetractPlacement");
  PhotoHistory* history = CurrentHistory();
  // Takes the step back only while the given state is still the current one, so that a later edit
  // is not removed in its place.
  if (!history || history->Current() != state || !history->Retract()) return false;
  ClearPending();
  selection_.clear();
  Changed();
  return true;
}

bool PhotoViewModel::Step(bool undo) {
  // Pushed first so that undo takes back just this edit. A drag, or typed text without a target,
  // is dropped below instead.
  if (pendingTarget_) CommitCalloutText();
  pendingState_.reset();
  pendingTextEdit_ = false;
  PhotoHistory* history = CurrentHistory();
  const bool moved = history && (undo ? history->Undo() : history->Redo());
  Changed();
  return moved;
}

bool PhotoViewModel::Undo() {
  CheckThread("Undo");
  return Step(true);
}

bool PhotoViewModel::Redo() {
  CheckThread("Redo");
  return Step(false);
}

bool PhotoViewModel::CanUndo() const {
  CheckThread("CanUndo");
  const PhotoHistory* history = CurrentHistory();
  return (history && history->CanUndo()) || pendingTarget_.has_value();
}

bool PhotoViewModel::CanRedo() const {
  CheckThread("CanRedo");
  const PhotoHistory* history = CurrentHistory();
  return history && history->CanRedo();
}

bool PhotoViewModel::HasUnsavedPictures() const {
  CheckThread("HasUnsavedPictures");
  for (const PicturePtr& picture : pictures_) {
    if (picture->History && !picture->History->IsSaved()) return true;
  }
  return false;
}

std::string PhotoViewModel::UnsavedPicturesPrompt() const {
  CheckThread("UnsavedPicturesPrompt");
  std::vector<std::string> names;
  for (const PicturePtr& picture : pictures_) {
    if (picture->History && !picture->History->IsSaved()) names.push_back(picture->Name);
  }
  // Meant to be asked for when HasUnsavedPictures is true. Pictures a and b give "2 pictures have
  // unsaved edits in Photo (a, b). Quit and lose them?".
  std::string text = names.size() == 1 ? names[0] + " has" : std::to_string(names.size()) + " pictures have";
  text += " unsaved edits in Photo (";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  return text + "). Quit and lose them?";
}

}  // namespace pelmorant
