/*
 * Turns clicks into requests raised on the attached view model or into the settings callback; a
 * click whose target is not set does nothing.
 */
#include "Pelmorant.App/windows/TextTab.h"

#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

void TextTab::OnTextGrabClick() const {
  if (viewModel_) viewModel_->ScreenInkRequested.Raise(ScreenInkCommand::CaptureText);
}

void TextTab::OnOpenRewriteClick() const {
  if (viewModel_) viewModel_->RewriteRequested.Raise();
}

void TextTab::OnTextOpenSettingsClick() const {
  if (openSystemSettings_) openSystemSettings_();
}

}  // namespace pelmorant
