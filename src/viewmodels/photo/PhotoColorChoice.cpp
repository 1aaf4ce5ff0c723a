/*
 * Runs one colour choice from construction to Close or Cancel, which both finish in End.
 */
#include "viewmodels/photo/PhotoColorChoice.h"

#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

PhotoColorChoice::PhotoColorChoice(std::shared_ptr<PhotoViewModel> viewModel, Apply apply,
                                   std::optional<PhotoColor> initial)
    : viewModel_(std::move(viewModel)), apply_(std::move(apply)), initial_(initial) {
  viewModel_->SetColorChoiceOpen(true);
}

void PhotoColorChoice::Choose(PhotoColor colour) {
  chosen_ = true;
  last_ = colour;
  apply_(colour);
}

void PhotoColorChoice::Close() {
  if (chosen_) viewModel_->RememberColor(last_);
  End();
}

void PhotoColorChoice::Cancel() {
  // With no colour tried, this choice has written nothing that needs putting back.
  if (chosen_) apply_(initial_);
  End();
}

void PhotoColorChoice::End() {
  // Cleared before the report below, because settings are not reported while a choice is open.
  viewModel_->SetColorChoiceOpen(false);
  viewModel_->ToolSettingsMayHaveChanged();
}

}  // namespace pelmorant
