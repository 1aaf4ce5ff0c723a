// The photo block of the main view model: the photo editor's view model, made once on first use
// and wired to the main view model's error bar, notices and log.
#include <stdexcept>

#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

const std::shared_ptr<PhotoViewModel>& MainViewModel::Photo() {
  CheckThread("Photo");
  return photo_ ? photo_ : NewPhoto();
}

const std::shared_ptr<PhotoViewModel>& MainViewModel::NewPhoto() {
  CheckThread("NewPhoto");
  if (!imaging_) throw std::logic_error("Photo needs PhotoImaging.");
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
  photo_ = std::move(photo);
  return photo_;
}

void MainViewModel::SetSnapshotFolder(const std::string& folder) {
  CheckThread("SetSnapshotFolder");
  if (!preferences_ || folder.find_first_not_of(" \t\r\n\v\f") == std::string::npos || folder == SnapshotFolder()) {
    return;
  }
  AppPreferences next = *preferences_;
  next.SnapshotFolder = folder;
  SavePreferences(std::move(next));
  Notify("SnapshotFolder");
  if (imaging_) Photo()->Refresh();
}

}  // namespace pelmorant
