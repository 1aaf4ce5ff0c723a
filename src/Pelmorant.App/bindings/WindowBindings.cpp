/*
 * Holds a window's two bound roots behind two flags. Until `shown_` is set the getters give QML
 * null; `initialized_`, whose address both roots receive, turns true at the end of the first full
 * update.
 */
#include "Pelmorant.App/bindings/WindowBindings.h"

#include "Pelmorant.App/bindings/BoundObject.h"

namespace pelmorant {

WindowBindings::WindowBindings(QObject* parent)
    : QObject(parent),
      viewModel_(new BoundObject(this, &initialized_)),
      chooser_(new BoundObject(this, &initialized_)) {}

void WindowBindings::SetViewModel(BindObject viewModel) { viewModel_->SetSource(std::move(viewModel)); }

void WindowBindings::SetChooser(BindObject chooser) { chooser_->SetSource(std::move(chooser)); }

void WindowBindings::Update() {
  chooser_->Update();
  viewModel_->Update();
  // QML sees the roots with their values read; writes its controls echo meanwhile are ignored.
  shown_ = true;
  // The getters are read again on this signal, so `shown_` has to be true by now.
  Q_EMIT RootsChanged();
  initialized_ = true;
}

void WindowBindings::WindowActivated() {
  if (!initialized_) Update();
}

// A root without a source object reads as null, even after an update.
QObject* WindowBindings::Shown(BoundObject* root) { return root->Source().Object ? root : nullptr; }

QObject* WindowBindings::ViewModel() const { return shown_ ? Shown(viewModel_) : nullptr; }

QObject* WindowBindings::Chooser() const { return shown_ ? Shown(chooser_) : nullptr; }

}  // namespace pelmorant
