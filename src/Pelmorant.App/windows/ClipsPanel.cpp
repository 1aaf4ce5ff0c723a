/*
 * Turns the Clips list's row events and buttons into work on the view model. A row handler
 * resolves its row through ClipOf and stops when that gives null. Renaming and deleting are
 * coroutines that show a dialog, wait for it to close and go on only if the primary button closed
 * it. SetWindow and Attach must both have run before a dialog or the import picker can open.
 */
#include "Pelmorant.App/windows/ClipsPanel.h"

#include <QQuickWindow>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/AppDialog.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "Pelmorant.App/windows/PickFromVideos.h"
#include "model/text/Quoted.h"
#include "model/text/TextChecks.h"
#include "viewmodels/main/ClipItemViewModel.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

Task<> ImportAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel) {
  Task<std::optional<std::filesystem::path>> picking = PickFromVideosAsync(window, viewModel, VideoFileTypes());
  const std::optional<std::filesystem::path> video = co_await std::move(picking);
  // Without a picked file nothing is imported.
  if (!video) co_return;
  Task<> importing = viewModel->ImportClipAsync(*video);
  co_await std::move(importing);
}

}  // namespace

std::shared_ptr<ClipItemViewModel> ClipsPanel::ClipOf(QObject* row) const {
  // Without a view model this gives null even for a real row, so a caller that got a Clip can use
  // viewModel_ without checking it again.
  return viewModel_ ? BoundItemOf<ClipItemViewModel>(row) : nullptr;
}

void ClipsPanel::OnClipSelectionChanged(QObject* row) const {
  if (auto clip = ClipOf(row)) viewModel_->SetSelectedClip(std::move(clip));
}

bool ClipsPanel::OnClipListKeyDown(int qtKey, QObject* row) const {
  if (qtKey != Qt::Key_F2 && qtKey != Qt::Key_Delete) return false;
  auto clip = ClipOf(row);
  // F2 or Delete on something that is no Clip row counts as unused, like any other key.
  if (!clip) return false;
  if (qtKey == Qt::Key_F2) {
    StartHandlerWork(viewModel_, "Renaming a Clip", RenameAsync(std::move(clip)));
  } else {
    StartHandlerWork(viewModel_, "Deleting a Clip", DeleteAsync(std::move(clip)));
  }
  // The key counts as used once the work has been started, whatever the user then answers in the
  // dialog.
  return true;
}

void ClipsPanel::OnRenameClipClick(QObject* row) const {
  if (auto clip = ClipOf(row)) StartHandlerWork(viewModel_, "Renaming a Clip", RenameAsync(std::move(clip)));
}

void ClipsPanel::OnDeleteClipClick(QObject* row) const {
  if (auto clip = ClipOf(row)) StartHandlerWork(viewModel_, "Deleting a Clip", DeleteAsync(std::move(clip)));
}

void ClipsPanel::OnRecordClick() const {
  if (viewModel_) StartHandlerWork(viewModel_, "Recording a Clip", viewModel_->RecordOrStopAsync());
}

void ClipsPanel::OnImportClick() const {
  if (viewModel_ && window_) StartHandlerWork(viewModel_, "Importing a Clip", ImportAsync(*window_, viewModel_));
}

Task<> ClipsPanel::RenameAsync(std::shared_ptr<ClipItemViewModel> clip) const {
  // The local copy keeps this view model alive while the dialog is open, and the rename goes to it
  // even if Attach has set another one by then.
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  if (!viewModel || !window_) co_return;
  const std::unique_ptr<AppDialog> dialog = AppDialog::Create(
      *window_, UiOf(viewModel), "Rename " + Quoted(clip->Name), "", "Rename", AppDialogButton::Primary, "Cancel",
      AppDialogField{.Header = "New name", .Text = clip->Name, .AccessibleName = "New Clip name"});
  Task<AppDialogButton> showing = dialog->ShowAsync();
  const AppDialogButton closedBy = co_await std::move(showing);
  // The field is read after the dialog has closed, which works because `dialog` owns it until the
  // coroutine ends. For a Clip named "Intro", typing " Intro " trims to "Intro" and renames
  // nothing.
  const std::string name(TrimWhiteSpace(dialog->FieldText()));
  if (closedBy == AppDialogButton::Primary && name != clip->Name) viewModel->RenameClip(*clip, name);
}

Task<> ClipsPanel::DeleteAsync(std::shared_ptr<ClipItemViewModel> clip) const {
  // Held for the same reason as in RenameAsync, here until the deletion has finished too.
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  if (!viewModel || !window_) co_return;
  const std::unique_ptr<AppDialog> dialog = AppDialog::Create(
      *window_, UiOf(viewModel), "Delete " + Quoted(clip->Name) + "?",
      "The Clip and its video file are deleted. This cannot be undone.", "Delete", AppDialogButton::Close, "Cancel");
  Task<AppDialogButton> showing = dialog->ShowAsync();
  // Any way of closing the dialog other than its primary button leaves the Clip and its file
  // alone.
  if (co_await std::move(showing) != AppDialogButton::Primary) co_return;
  Task<> deleting = viewModel->DeleteClipAsync(std::move(clip));
  co_await std::move(deleting);
}

}  // namespace pelmorant
