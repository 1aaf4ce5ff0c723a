/*
 * Turns the Overlays tab's clicks, selections and keys into calls on the view model, and gives QML
 * the pet lists as plain maps. Quick changes are direct calls; adding a picture or pet and undoing
 * or clearing the drawing are tasks handed to StartHandlerWork with a description. Attach must
 * come before the handlers have an effect, and adding a picture also needs SetWindow.
 */
#include "Pelmorant.App/windows/OverlaysPanel.h"

#include <QQuickWindow>
#include <QVariantMap>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "Pelmorant.App/windows/PickFromVideos.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/overlays/OverlayItemViewModel.h"

namespace pelmorant {
namespace {

// The pictures an overlay can show, in the picker's order.
std::vector<std::string> OverlayPictureTypes() {
  return {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp", ".tif", ".tiff"};
}

// The view model is taken by value, so the coroutine keeps it alive while the picker is open; the
// window is only referred to and must outlast the picking.
Task<> AddPictureAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel) {
  Task<std::optional<std::filesystem::path>> picking = PickFromVideosAsync(window, viewModel, OverlayPictureTypes());
  const std::optional<std::filesystem::path> picture = co_await std::move(picking);
  if (!picture) co_return;
  Task<> adding = viewModel->AddImageOverlayAsync(*picture);
  co_await std::move(adding);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void OverlaysPanel::Attach(std::shared_ptr<MainViewModel> viewModel) {
  viewModel_ = std::move(viewModel);
  // QML keeps the list it read last, so it has to be told to read again from the new view model.
  emit petActionsChanged();
}

void OverlaysPanel::OnViewModelChanged(std::string_view name) {
  if (name == "SelectedPetActions") emit petActionsChanged();
}

QVariantList OverlaysPanel::PetActions() const {
  QVariantList actions;
  if (!viewModel_) return actions;
  for (const PetActionItem& action : viewModel_->SelectedPetActions()) {
    actions.push_back(
        QVariantMap{{"name", Text(action.Name)}, {"title", Text(action.Title)}, {"hotkey", Text(action.Hotkey)}});
  }
  return actions;
}

QString OverlaysPanel::PetActionsNote() {
  return QStringLiteral(
      "It starts at its next calm moment (within a second). Ctrl+Alt+Shift+1, 2… do the same from any app: for the "
      "selected pet, or else the top one. Right-click the pet on the preview for the same list.");
}

void OverlaysPanel::OnOverlaySelectionChanged(QObject* row) const {
  if (!viewModel_) return;
  auto overlay = BoundItemOf<OverlayItemViewModel>(row);
  if (!overlay) return;
  // Compared before the selection is set, while the old one can still be read. Choosing the
  // selected row again thus leaves the editor as it is.
  const bool changed = overlay != viewModel_->SelectedOverlay();
  viewModel_->SetSelectedOverlay(std::move(overlay));
  if (changed) viewModel_->LoadEditor();
}

// Acts on the focused row, which need not be the selected overlay. Other keys return false and
// stay free for the list.
bool OverlaysPanel::OnOverlayListKeyDown(int qtKey, QObject* row) const {
  if (qtKey != Qt::Key_Space || !viewModel_) return false;
  const auto overlay = BoundItemOf<OverlayItemViewModel>(row);
  if (!overlay) return false;
  overlay->SetVisible(!overlay->Visible());
  return true;
}

void OverlaysPanel::OnDeleteOverlayClick() const {
  if (viewModel_) viewModel_->DeleteSelectedOverlay();
}

void OverlaysPanel::OnAddTextClick() const {
  if (viewModel_) viewModel_->AddTextOverlay();
}

void OverlaysPanel::OnAddImageClick() const {
  if (viewModel_ && window_) StartHandlerWork(viewModel_, "Adding a picture", AddPictureAsync(*window_, viewModel_));
}

QVariantList OverlaysPanel::OnAddPetMenuOpening() const {
  QVariantList pets;
  if (!viewModel_) return pets;
  for (const PetChoice& pet : viewModel_->StarterPets()) {
    pets.push_back(QVariantMap{{"name", Text(pet.Name)}, {"title", Text(pet.Title)}});
  }
  return pets;
}

void OverlaysPanel::OnAddPetClick(const QString& name) {
  if (viewModel_) StartHandlerWork(viewModel_, "Adding a pet", AddPetAsync(viewModel_, name.toStdString()));
}

// The panel may be destroyed while the pet is being added. The weak pointer is taken before the
// first wait and expires with alive_, so afterwards it tells whether members may still be touched.
// The arguments are values because the coroutine outlives the click that started it.
Task<> OverlaysPanel::AddPetAsync(std::shared_ptr<MainViewModel> viewModel, std::string name) {
  const std::weak_ptr<bool> alive = alive_;
  SetAddingPet(true);
  std::exception_ptr failure;
  try {
    Task<> adding = viewModel->AddStarterPetAsync(std::move(name));
    co_await std::move(adding);
  } catch (...) {
    // Kept until the add-pet button has been released, then thrown on to whoever awaits the task;
    // a failure would otherwise skip the reset.
    failure = std::current_exception();
  }
  if (!alive.expired()) SetAddingPet(false);
  if (failure) std::rethrow_exception(failure);
}

void OverlaysPanel::SetAddingPet(bool adding) {
  // Signals only a real change, so bindings are not run again for the same value.
  if (adding == addingPet_) return;
  addingPet_ = adding;
  emit addingPetChanged();
}

void OverlaysPanel::OnPetActionClick(const QString& name) const {
  if (viewModel_) viewModel_->CommandSelectedPet(name.toStdString());
}

void OverlaysPanel::OnDrawOverlayClick() const {
  if (!viewModel_) return;
  // The same button starts and ends; ending returns early, so the focus moves to the preview only
  // for a new drawing.
  if (viewModel_->IsDrawingOverlay()) {
    viewModel_->EndOverlayDrawing();
    return;
  }
  viewModel_->StartOverlayDrawing();
  if (focusPreview_) focusPreview_();
}

void OverlaysPanel::OnDoneDrawingClick() const {
  if (viewModel_) viewModel_->EndOverlayDrawing();
}

void OverlaysPanel::OnUndoDrawStrokeClick() const {
  if (viewModel_) StartHandlerWork(viewModel_, "Undoing a stroke", viewModel_->UndoOverlayStrokeAsync());
}

void OverlaysPanel::OnClearDrawingClick() const {
  if (viewModel_) StartHandlerWork(viewModel_, "Clearing the drawing", viewModel_->ClearOverlayDrawingAsync());
}

// False tells the caller that Escape was not used here.
bool OverlaysPanel::StopDrawingOnEscape() const {
  if (!viewModel_ || !viewModel_->IsDrawingOverlay()) return false;
  viewModel_->EndOverlayDrawing();
  return true;
}

}  // namespace pelmorant
