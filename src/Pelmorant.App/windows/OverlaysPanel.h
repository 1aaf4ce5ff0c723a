#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string_view>

#include "model/core/Task.h"

class QQuickWindow;

namespace pelmorant {

class MainViewModel;

// The Overlays tab's handlers (OverlaysPanel.qml and the preview's pet menu, as `main.overlays`):
// choosing an overlay and turning one on or off from the list, deleting the selected one, adding
// texts, pictures and starter pets, the selected pet's actions and the drawing's buttons. Rows
// come as the bound objects of the list; anything else does nothing, and so does every handler
// without a view model. UI thread only.
class OverlaysPanel final : public QObject {
  Q_OBJECT
  // The selected pet's actions: a list of {name, title, hotkey}; empty for other overlays.
  Q_PROPERTY(QVariantList petActions READ PetActions NOTIFY petActionsChanged)
  // True while a starter pet is being added (the add-pet button waits).
  Q_PROPERTY(bool addingPet READ AddingPet NOTIFY addingPetChanged)
  Q_PROPERTY(QString petActionsNote READ PetActionsNote CONSTANT)

 public:
  // Gives the preview frame the keyboard focus, so that Escape and the arrows reach it.
  using PreviewFocus = std::function<void()>;

  OverlaysPanel(QObject* parent, PreviewFocus focusPreview)
      : QObject(parent), focusPreview_(std::move(focusPreview)) {}

  void SetWindow(QQuickWindow& window) { window_ = &window; }
  void Attach(std::shared_ptr<MainViewModel> viewModel);
  // Follows the view model's notices.
  void OnViewModelChanged(std::string_view name);

  QVariantList PetActions() const;
  bool AddingPet() const { return addingPet_; }
  // The note under the pet's action buttons: its first sentence shows, the rest is its tip.
  static QString PetActionsNote();

  // The user chose the row `row` in the list; the editor loads only when the selection changed.
  Q_INVOKABLE void OnOverlaySelectionChanged(QObject* row) const;
  // A key on the focused row `row`: Space turns that row's overlay on or off; true when used.
  Q_INVOKABLE bool OnOverlayListKeyDown(int qtKey, QObject* row) const;
  Q_INVOKABLE void OnDeleteOverlayClick() const;
  Q_INVOKABLE void OnAddTextClick() const;
  Q_INVOKABLE void OnAddImageClick() const;
  // The add-pet menu is opening: its items, a list of {name, title}, read afresh.
  Q_INVOKABLE QVariantList OnAddPetMenuOpening() const;
  // A starter pet's menu item: adds it, the add-pet button waiting meanwhile, also on failure.
  Q_INVOKABLE void OnAddPetClick(const QString& name);
  Q_INVOKABLE void OnPetActionClick(const QString& name) const;
  // Draw: ends the drawing in progress, else starts one and focuses the preview.
  Q_INVOKABLE void OnDrawOverlayClick() const;
  Q_INVOKABLE void OnDoneDrawingClick() const;
  Q_INVOKABLE void OnUndoDrawStrokeClick() const;
  Q_INVOKABLE void OnClearDrawingClick() const;

  // Escape on the preview: ends the drawing in progress; true when there was one.
  bool StopDrawingOnEscape() const;

 signals:
  void petActionsChanged();
  void addingPetChanged();

 private:
  Task<> AddPetAsync(std::shared_ptr<MainViewModel> viewModel, std::string name);
  void SetAddingPet(bool adding);

  PreviewFocus focusPreview_;
  QQuickWindow* window_ = nullptr;
  std::shared_ptr<MainViewModel> viewModel_;
  bool addingPet_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmorant
