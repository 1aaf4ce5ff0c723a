#include "Pelmorant.App/windows/CameraPanel.h"

#include <QQuickWindow>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/FilePicker.h"
#include "Pelmorant.App/windows/HandlerWork.h"
#include "model/background/BackgroundMode.h"
#include "model/core/Task.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

// One picked file from the Videos folder, or none.
Task<std::optional<std::filesystem::path>> PickCameraFileAsync(QQuickWindow& window,
                                                               const std::shared_ptr<MainViewModel>& viewModel,
                                                               std::vector<std::string> fileTypes) {
  FilePicker picker(std::shared_ptr<Dispatcher>(viewModel, &viewModel->Ui()));
  co_return co_await picker.PickFileAsync(window, PickerLocation::VideosLibrary, std::move(fileTypes));
}

// The pictures each picker offers, in this order.
std::vector<std::string> BackgroundPictureTypes() { return {".jpg", ".jpeg", ".png", ".bmp"}; }
std::vector<std::string> PersonaPhotoTypes() { return {".jpg", ".jpeg", ".png"}; }

Task<> PickBackgroundAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel) {
  const auto picture = co_await PickCameraFileAsync(window, viewModel, BackgroundPictureTypes());
  if (!picture) co_return;
  viewModel->Track(viewModel->ChangeBackgroundAsync(BackgroundMode::Image, *picture));
}

Task<> PickPersonaPhotoAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel) {
  const auto photo = co_await PickCameraFileAsync(window, viewModel, PersonaPhotoTypes());
  if (photo) co_await viewModel->ChoosePersonaPhotoAsync(photo->string());
}

}  // namespace

void CameraPanel::OnLiveSourceActivated(const QString& name) const {
  if (viewModel_ && !name.isEmpty()) viewModel_->SetSelectedLiveSource(name.toStdString());
}

void CameraPanel::OnRefreshSourcesClick() const {
  if (viewModel_) StartHandlerWork(viewModel_, "Refreshing the cameras", viewModel_->RefreshLiveSourcesAsync());
}

void CameraPanel::OnResetCameraSettingsClick() const {
  if (viewModel_) viewModel_->ResetCameraSettings();
}

void CameraPanel::OnChooseBackgroundImageClick() const {
  if (viewModel_ && window_)
    StartHandlerWork(viewModel_, "Choosing the background picture", PickBackgroundAsync(*window_, viewModel_));
}

void CameraPanel::OnChoosePersonaPhotoClick() const {
  if (viewModel_ && window_)
    StartHandlerWork(viewModel_, "Choosing the Persona photo", PickPersonaPhotoAsync(*window_, viewModel_));
}

}  // namespace pelmorant
