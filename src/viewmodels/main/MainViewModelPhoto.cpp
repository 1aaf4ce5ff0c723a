// The photo block of the main view model: the photo editor's view model, made once on first use
// and wired to the main view model's error bar, notices, log, AI service, mark painter and
// preferences.
#include <stdexcept>

#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/main/MainViewModelRuntimeFirst.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

// Hands back the editor kept in photo_, or lets NewPhoto make it on the first call. NewPhoto
// throws when imaging_ is null, so callers that may run without it ask CanMakePhoto first.
const std::shared_ptr<PhotoViewModel>& MainViewModel::Photo() {
  CheckThread("Photo");
  return photo_ ? photo_ : NewPhoto();
}

bool MainViewModel::HasPhoto() const {
  CheckThread("HasPhoto");
  return photo_ != nullptr;
}

bool MainViewModel::CanMakePhoto() const {
  CheckThread("CanMakePhoto");
  return imaging_ != nullptr;
}

const std::shared_ptr<PhotoViewModel>& MainViewModel::NewPhoto() {
  CheckThread("NewPhoto");
  if (!imaging_) throw std::logic_error("Photo needs PhotoImaging.");
  // The editor is owned by photo_ and keeps these callbacks, so a strong pointer in them would
  // form a cycle and neither object would be freed. Once the main view model is gone, each
  // callback does nothing or returns no folder.
  const std::weak_ptr<MainViewModel> weak = weak_from_this();
  auto photo = PhotoViewModel::Create(
      imaging_,
      [weak] {
        const auto self = weak.lock();
        return self ? self->SnapshotFolder() : std::nullopt;
      },
      clock_, ui_, pool_);
  photo->SetShowError([weak](const std::string& message) {
    if (const auto self = weak.lock()) self->ShowError(message);
  });
  photo->SetShowToast([weak](const std::string& text, const std::optional<std::string>& path) {
    if (const auto self = weak.lock()) self->ShowToast(text, path);
  });
  // The log callback current at each line.
  photo->SetLog([weak](const std::string& line) {
    if (const auto self = weak.lock()) self->Log(line);
  });
  // The AI service and the mark renderer are read here once, so SetPhotoAi and
  // SetPhotoMarkRenderer must run before the first Photo() call.
  if (photoAi_) photo->SetPhotoAi(std::make_shared<RuntimeFirst>(photoAi_, weak));
  photo->SetMarkRenderer(markRenderer_);
  photo->SetToolSettingsChanged([weak](const PhotoToolSettings&) {
    if (const auto self = weak.lock()) self->SavePhotoToolSettings();
  });
  // Stored before the restore, so that a settings change reported while restoring finds photo_ set
  // when it reaches SavePhotoToolSettings.
  photo_ = std::move(photo);
  photo_->RestoreToolSettings(preferences_ ? preferences_->Photo : std::nullopt);
  return photo_;
}

void MainViewModel::SetPhotoMarkRenderer(std::shared_ptr<IPhotoMarkRenderer> renderer) {
  CheckThread("SetPhotoMarkRenderer");
  markRenderer_ = std::move(renderer);
}

void MainViewModel::SetPhotoAi(std::shared_ptr<IPhotoAi> ai) {
  CheckThread("SetPhotoAi");
  photoAi_ = std::move(ai);
}

void MainViewModel::SavePhotoToolSettings() {
  CheckThread("SavePhotoToolSettings");
  if (!preferences_ || !photo_) return;
  AppPreferences next = *preferences_;
  next.Photo = photo_->ToolSettings();
  SavePreferences(std::move(next));
}

void MainViewModel::SetSnapshotFolder(const std::string& folder) {
  CheckThread("SetSnapshotFolder");
  // A blank folder, or the one already in use, changes nothing.
  if (!preferences_ || folder.find_first_not_of(" \t\r\n\v\f") == std::string::npos || folder == SnapshotFolder()) {
    return;
  }
  AppPreferences next = *preferences_;
  next.SnapshotFolder = folder;
  SavePreferences(std::move(next));
  Notify("SnapshotFolder");
  // Runs after the save, as the editor asks for the folder through its callback. Testing imaging_
  // keeps Photo() from throwing, and Photo() makes the editor if there is none yet.
  if (imaging_) Photo()->Refresh();
}

}  // namespace pelmorant
