#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace pelmorant {

class MainViewModel;

// The Text tab's handlers (TextTools.qml, as `main.text`): copying text from the screen and
// Rewrite with AI ask the shell through the view model's requests; the model link opens
// Settings at its System section, also without a view model. UI thread only.
class TextTab final : public QObject {
  Q_OBJECT

 public:
  TextTab(QObject* parent, std::function<void()> openSystemSettings)
      : QObject(parent), openSystemSettings_(std::move(openSystemSettings)) {}

  void Attach(std::shared_ptr<MainViewModel> viewModel) { viewModel_ = std::move(viewModel); }

  Q_INVOKABLE void OnTextGrabClick() const;
  Q_INVOKABLE void OnOpenRewriteClick() const;
  Q_INVOKABLE void OnTextOpenSettingsClick() const;

 private:
  std::function<void()> openSystemSettings_;
  std::shared_ptr<MainViewModel> viewModel_;
};

}  // namespace pelmorant
