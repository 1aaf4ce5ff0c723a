/*
 * Passes the Camera tab's choices and clicks on to the view model. Plain settings are set
 * directly, while longer work is started through StartHandlerWork under a short description. The
 * two picture choices run as coroutines that first await the file picker and then hand over the
 * chosen path. Each holds its own shared pointer to the view model, so a picker still open when
 * Attach sets another one finishes with the view model it began with.
 */
#include "Pelmorant.App/windows/CameraPanel.h"

#include <QQuickWindow>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/HandlerWork.h"
#include "Pelmorant.App/windows/PickFromVideos.h"
#include "model/background/BackgroundMode.h"
#include "model/core/Task.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

// The pictures each picker offers, in this order.
std::vector<std::string> BackgroundPictureTypes() { return {".jpg", ".jpeg", ".png", ".bmp"}; }
std::vector<std::string> PersonaPhotoTypes() { return {".jpg", ".jpeg", ".png"}; }

Task<> PickBackgroundAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel) {
  const auto picture = co_await PickFromVideosAsync(window, viewModel, BackgroundPictureTypes());
  // No path means nothing was picked, so the background stays as it is.
  if (!picture) co_return;
  // The change is handed to Track and not awaited, so this coroutine ends here, while the Persona
  // photo's coroutine below awaits its change to the end.
  viewModel->Track(viewModel->ChangeBackgroundAsync(BackgroundMode::Image, *picture));
}

Task<> PickPersonaPhotoAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel) {
  const auto photo = co_await PickFromVideosAsync(window, viewModel, PersonaPhotoTypes());
  if (photo) co_await viewModel->ChoosePersonaPhotoAsync(photo->string());
}

}  // namespace

void CameraPanel::OnLiveSourceActivated(const QString& name) const {
  // An empty name is ignored, so it cannot replace the selected source.
  if (viewModel_ && !name.isEmpty()) viewModel_->SetSelectedLiveSource(name.toStdString());
}

void CameraPanel::OnRefreshSourcesClick() const {
  if (viewModel_) StartHandlerWork(viewModel_, "Refreshing the cameras", viewModel_->RefreshLiveSourcesAsync());
}

void CameraPanel::OnResetCameraSettingsClick() const {
  if (viewModel_) viewModel_->ResetCameraSettings();
}

void CameraPanel::OnChooseBackgroundImageClick() const {
  // The coroutine takes the window by reference, so the pointer is checked before it is
  // dereferenced.
  if (viewModel_ && window_)
    StartHandlerWork(viewModel_, "Choosing the background picture", PickBackgroundAsync(*window_, viewModel_));
}

void CameraPanel::OnChoosePersonaPhotoClick() const {
  if (viewModel_ && window_)
    StartHandlerWork(viewModel_, "Choosing the Persona photo", PickPersonaPhotoAsync(*window_, viewModel_));
}

}  // namespace pelmorant
