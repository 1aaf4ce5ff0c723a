// The camera hint of the main view model: until the user closes it once, the tabs with the Output
// Feed say how to pick Pelmorant in a meeting app, while a virtual camera runs and no camera
// notice is up.
#include "engine/camera/PelmorantEngine.h"
#include "viewmodels/camera/CameraSetup.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/main/RailTabs.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant {

void MainViewModel::SetCamera(std::shared_ptr<CameraSetup> camera) {
  CheckThread("SetCamera");
  if (camera_) camera_->UnsubscribePropertyChanged(cameraToken_);
  camera_ = std::move(camera);
  Notify("Camera");
  if (!camera_) return;
  cameraToken_ =
      camera_->SubscribePropertyChanged([weak = weak_from_this()](Observable&, const PropertyChangedEventArgs& args) {
        if (args.PropertyName != "CanRetry") return;
        if (const auto self = weak.lock()) self->Notify("ShowsCameraHint");
      });
}

const std::shared_ptr<CameraSetup>& MainViewModel::Camera() const {
  CheckThread("Camera");
  return camera_;
}

std::string MainViewModel::CameraHint() const { return PlatformText::CameraHint(); }

bool MainViewModel::ShowsCameraHint() const {
  CheckThread("ShowsCameraHint");
  return !cameraHintDismissed_ && preferences_ && !preferences_->CameraHintSeen && Engine().HasVirtualCamera() &&
         (!camera_ || !camera_->Notice()) && RailTabs::ShowsOutputFeed(SelectedRailTab());
}

void MainViewModel::DismissCameraHint() {
  CheckThread("DismissCameraHint");
  cameraHintDismissed_ = true;
  SavePreference(&AppPreferences::CameraHintSeen, true);
  Notify("ShowsCameraHint");
}

}  // namespace pelmorant
