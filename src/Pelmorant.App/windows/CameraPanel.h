#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QQuickWindow;

namespace pelmorant {

class MainViewModel;

// The Camera tab's handlers (CameraPanel.qml, as `main.camera`): the Live Source picker's choice,
// refreshing the cameras, resetting the camera's settings, and the pickers of the background
// picture and the Persona photo. A handler without a view model does nothing. UI thread only.
class CameraPanel final : public QObject {
  Q_OBJECT

 public:
  explicit CameraPanel(QObject* parent) : QObject(parent) {}

  void SetWindow(QQuickWindow& window) { window_ = &window; }
  void Attach(std::shared_ptr<MainViewModel> viewModel) { viewModel_ = std::move(viewModel); }

  // The user picked `name` in the Live Source picker (not a value the binding set).
  Q_INVOKABLE void OnLiveSourceActivated(const QString& name) const;
  Q_INVOKABLE void OnRefreshSourcesClick() const;
  Q_INVOKABLE void OnResetCameraSettingsClick() const;
  Q_INVOKABLE void OnChooseBackgroundImageClick() const;
  Q_INVOKABLE void OnChoosePersonaPhotoClick() const;
  // No Persona portrait exists here, so there is no pose to reset.
  Q_INVOKABLE void OnResetPoseClick() const {}

 private:
  QQuickWindow* window_ = nullptr;
  std::shared_ptr<MainViewModel> viewModel_;
};

}  // namespace pelmorant
