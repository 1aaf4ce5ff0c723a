/*
 * Carries the side page's clicks, keys and drops to the attached view model, for Projects,
 * footage, export and shrinking. Plain actions call it directly, while those that wait for a
 * dialog, a picker or the view model's own work run as coroutines given to Start. The coroutines
 * here copy the view model pointer before their first wait, and check after a dialog or picker
 * that the window still exists. Keys and buttons for the same action share one coroutine, so both
 * ask the same question.
 */
#include "Pelmorant.App/windows/VideoSidePage.h"

#include <QPointer>
#include <QQuickWindow>
#include <cmath>
#include <filesystem>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/AppDialog.h"
#include "Pelmorant.App/controls/FilePicker.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "Pelmorant.App/windows/PickFromVideos.h"
#include "model/core/Rounding.h"
#include "model/text/Quoted.h"
#include "model/text/TextChecks.h"
#include "viewmodels/edit/EditProjectItem.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant {
namespace {

// Asks to confirm with "Cancel" as the default button; true for the primary button, false also
// when the window went away meanwhile.
Task<bool> ConfirmAsync(QPointer<QQuickWindow> window, std::shared_ptr<MainViewModel> viewModel, std::string title,
                        std::string content, std::string primaryText) {
  // The QPointer turns null when the window is destroyed, which can happen before this starts as
  // well as during the wait below.
  if (!window) co_return false;
  const std::unique_ptr<AppDialog> dialog = AppDialog::Create(*window, UiOf(viewModel), title, content,
                                                              primaryText, AppDialogButton::Close, "Cancel");
  Task<AppDialogButton> showing = dialog->ShowAsync();
  const AppDialogButton closedBy = co_await std::move(showing);
  // Closing the dialog in any way other than its primary button counts as a no.
  co_return window && closedBy == AppDialogButton::Primary;
}

}  // namespace

QString VideoSidePage::FootageNote() { return QString::fromStdString(PlatformText::FootageNote()); }

QString VideoSidePage::ExportTip() { return QString::fromStdString(PlatformText::ExportTip()); }

std::shared_ptr<EditFootageItem> VideoSidePage::FootageOf(QObject* row) const {
  // Null without a view model as well as for a row of another type, so callers that got an item
  // may use viewModel_ unchecked.
  return viewModel_ ? BoundItemOf<EditFootageItem>(row) : nullptr;
}

// Callers have found a view model before they come here, directly or through an item that needs
// one. The text names the work.
void VideoSidePage::Start(const char* what, Task<> work) const { StartHandlerWork(viewModel_, what, std::move(work)); }

void VideoSidePage::OnEditVolumeChanged(double percent) const {
  // NaN is no volume and has no whole number to round to, so it leaves the volume as it is.
  if (viewModel_ && !std::isnan(percent)) viewModel_->SetEditSegmentVolume(RoundHalfEvenSaturated(percent));
}

// ---- Projects ----

int VideoSidePage::OpenProjectIndex() const {
  // The result is a row number for the picker, with -1 for no selection, both without a view model
  // and when no Project is open.
  if (!viewModel_) return -1;
  const auto& rows = viewModel_->EditProjects()->Items();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (rows[index]->IsOpen) return static_cast<int>(index);
  }
  return -1;
}

void VideoSidePage::OnProjectSelectionChanged(int index) const {
  // A negative index means that nothing is selected. It is not taken as closing the open Project.
  if (!viewModel_ || index < 0) return;
  const auto& rows = viewModel_->EditProjects()->Items();
  // The index comes from the markup and may be behind the list, so one past the end is ignored.
  if (static_cast<std::size_t>(index) < rows.size()) viewModel_->SetOpenEditProject(rows[static_cast<std::size_t>(index)]);
}

bool VideoSidePage::OnProjectPickerKeyDown(int qtKey, bool dropDownOpen) const {
  // F2 works with the list open or closed, but Delete only with it closed. Delete over an open
  // list returns false and is left to the picker.
  if (qtKey != Qt::Key_F2 && (qtKey != Qt::Key_Delete || dropDownOpen)) return false;
  const std::shared_ptr<EditProjectItem> open = viewModel_ ? viewModel_->OpenEditProject() : nullptr;
  // Without an open Project the key is not used, so it goes on to whoever handles it next.
  if (!open) return false;
  if (qtKey == Qt::Key_F2) {
    Start("Renaming a Project", RenameProjectAsync(*open));
  } else {
    Start("Deleting a Project", DeleteProjectAsync(*open));
  }
  return true;
}

void VideoSidePage::OnNewProjectClick() const {
  if (viewModel_) viewModel_->NewEditProject();
}

void VideoSidePage::OnRenameProjectClick() const {
  if (const auto open = viewModel_ ? viewModel_->OpenEditProject() : nullptr) {
    Start("Renaming a Project", RenameProjectAsync(*open));
  }
}

void VideoSidePage::OnDeleteProjectClick() const {
  if (const auto open = viewModel_ ? viewModel_->OpenEditProject() : nullptr) {
    Start("Deleting a Project", DeleteProjectAsync(*open));
  }
}

// The Project is taken by value, as a reference into the list could go stale while the dialog is
// open.
Task<> VideoSidePage::RenameProjectAsync(EditProjectItem project) const {
  // Window and view model are copied to locals, so that nothing after the wait reads the page's
  // members.
  const QPointer<QQuickWindow> window = window_;
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  if (!window) co_return;
  const std::unique_ptr<AppDialog> dialog = AppDialog::Create(
      *window, UiOf(viewModel), "Rename " + Quoted(project.Name), "", "Rename", AppDialogButton::Primary,
      "Cancel", AppDialogField{.Header = "Name", .Text = project.Name, .AccessibleName = "Project name"});
  Task<AppDialogButton> showing = dialog->ShowAsync();
  const AppDialogButton closedBy = co_await std::move(showing);
  // The window is checked first, as the dialog belonged to it and its text is read next.
  if (!window || closedBy != AppDialogButton::Primary) co_return;
  const std::string name(TrimWhiteSpace(dialog->FieldText()));
  // Compared after trimming, so typing "Trip " over "Trip" renames nothing.
  if (name != project.Name) viewModel->RenameEditProject(project, name);
}

Task<> VideoSidePage::DeleteProjectAsync(EditProjectItem project) const {
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  Task<bool> asking = ConfirmAsync(window_, viewModel, "Delete " + Quoted(project.Name) + "?",
                                   MainViewModel::EditProjectDeletePrompt(project), "Delete");
  // ConfirmAsync already answers false when the window is gone, so no further check is needed
  // before deleting.
  if (co_await std::move(asking)) viewModel->DeleteEditProject(project);
}

// ---- Footage ----

Task<std::vector<std::string>> VideoSidePage::PickFootageAsync(bool multiple) const {
  // An empty result stands for a cancelled picker and for a missing window alike, so callers only
  // have to look at the paths.
  const QPointer<QQuickWindow> window = window_;
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  std::vector<std::string> paths;
  if (!window) co_return paths;
  // Without a recordings folder the picker is given no folder to start in.
  const std::optional<std::string> folder = viewModel->ScreenRecordingsFolder();
  FilePicker picker(UiOf(viewModel));
  Task<std::vector<std::filesystem::path>> picking = picker.PickFilesAsync(
      *window, folder ? std::optional<std::filesystem::path>(*folder) : std::nullopt,
      MainViewModel::FootageExtensions(), multiple);
  const std::vector<std::filesystem::path> chosen = co_await std::move(picking);
  // Files chosen for a window that has since gone are dropped.
  if (!window) co_return paths;
  for (const std::filesystem::path& path : chosen) paths.push_back(path.string());
  co_return paths;
}

void VideoSidePage::OnAddFootageClick() const {
  if (viewModel_) Start("Adding footage", AddFootageAsync());
}

Task<> VideoSidePage::AddFootageAsync() const {
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  Task<std::vector<std::string>> picking = PickFootageAsync(true);
  std::vector<std::string> paths = co_await std::move(picking);
  // Nothing was picked, so the view model is not called at all.
  if (paths.empty()) co_return;
  Task<> adding = viewModel->AddEditFootageAsync(std::move(paths), true);
  co_await std::move(adding);
}

void VideoSidePage::OnLocateFootageClick(QObject* row) const {
  if (const auto footage = FootageOf(row)) Start("Locating footage", LocateFootageAsync(*footage));
}

Task<> VideoSidePage::LocateFootageAsync(EditFootageItem footage) const {
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  Task<std::vector<std::string>> picking = PickFootageAsync(false);
  std::vector<std::string> paths = co_await std::move(picking);
  // One item of footage takes exactly one file. The check also guards the front() below against an
  // empty list.
  if (paths.size() != 1) co_return;
  Task<bool> locating = viewModel->LocateEditFootageAsync(std::move(footage), std::move(paths.front()));
  co_await std::move(locating);
}

void VideoSidePage::OnRemoveFootageClick(QObject* row) const {
  if (const auto footage = FootageOf(row)) Start("Removing footage", RemoveFootageAsync(*footage));
}

Task<> VideoSidePage::RemoveFootageAsync(EditFootageItem footage) const {
  // Held here because both the prompt and the removal after the wait use it.
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  Task<bool> asking = ConfirmAsync(window_, viewModel, "Remove " + Quoted(footage.Name) + "?",
                                   viewModel->EditFootageRemovePrompt(footage), "Remove");
  if (co_await std::move(asking)) viewModel->RemoveEditFootage(footage);
}

bool VideoSidePage::OnFootageListKeyDown(int qtKey, QObject* row) const {
  const auto footage = FootageOf(row);
  // With no footage on the row the key is not used.
  if (!footage) return false;
  if (qtKey == Qt::Key_Delete) {
    Start("Removing footage", RemoveFootageAsync(*footage));
  } else if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
    // Enter on missing footage asks where its file is, since there is nothing to place until it is
    // found.
    if (footage->IsMissing) {
      Start("Locating footage", LocateFootageAsync(*footage));
    } else {
      viewModel_->PlaceEditFootage(*footage);
    }
  } else {
    // Returning false leaves other keys, such as the arrows, to the list.
    return false;
  }
  return true;
}

void VideoSidePage::OnFootageDoubleTapped(QObject* row) const {
  if (const auto footage = FootageOf(row)) viewModel_->PlaceEditFootage(*footage);
}

// ---- Drags ----

bool VideoSidePage::CanDragFootage(QObject* row) const {
  const auto footage = FootageOf(row);
  // Footage whose file is missing cannot be dragged.
  return footage && !footage->IsMissing;
}

int VideoSidePage::FootageDropAction(int offeredActions, bool hasUrls) const {
  // IgnoreAction refuses the drop: when footage cannot be added now, or when what is dragged holds
  // no URLs.
  if (!viewModel_ || !viewModel_->CanAddEditFootage() || !hasUrls) return Qt::IgnoreAction;
  // Never a move: the other program would delete the files it thinks it moved.
  if (offeredActions & Qt::LinkAction) return Qt::LinkAction;
  // An offer of copy and move gives a copy, while an offer of move alone falls through and is
  // refused.
  if (offeredActions & Qt::CopyAction) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

std::vector<std::string> VideoSidePage::LocalPaths(const QList<QUrl>& urls) {
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    // URLs that are not local files are skipped, and the rest keep their order: a web link dropped
    // with two files gives two paths.
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

void VideoSidePage::OnFootageDrop(const QList<QUrl>& urls) const {
  if (!viewModel_) return;
  std::vector<std::string> paths = LocalPaths(urls);
  // A drop without a single local file starts no work.
  if (!paths.empty()) Start("Adding dropped footage", viewModel_->AddEditFootageAsync(std::move(paths), true));
}

// ---- Export and shrinking ----

bool VideoSidePage::OnEditExportClick() const { return viewModel_ && viewModel_->ExportEdit(); }

void VideoSidePage::OnEditExportCancelClick() const {
  if (viewModel_) viewModel_->CancelEditExport();
}

void VideoSidePage::OnEditExportOpenFolderClick() const {
  if (viewModel_) viewModel_->OpenEditExportFolder();
}

void VideoSidePage::OnShrinkVideoClick() const {
  if (viewModel_) Start("Shrinking a video", ShrinkVideoAsync());
}

Task<> VideoSidePage::ShrinkVideoAsync() const {
  const QPointer<QQuickWindow> window = window_;
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  if (!window) co_return;
  // The picker is awaited, but ShrinkVideo below is not: this work ends with the choice of a
  // video, and a cancel goes to the view model instead of this coroutine.
  Task<std::optional<std::filesystem::path>> picking = PickFromVideosAsync(*window, viewModel, VideoFileTypes());
  const std::optional<std::filesystem::path> video = co_await std::move(picking);
  // Needs both a window that is still there and a chosen file; a cancelled picker gives none.
  if (window && video) viewModel->ShrinkVideo(video->string());
}

void VideoSidePage::OnShrinkCancelClick() const {
  if (viewModel_) viewModel_->CancelShrink();
}

void VideoSidePage::OnShrunkShowInFolderClick() const {
  if (viewModel_) viewModel_->OpenShrunkFolder();
}

}  // namespace pelmorant
