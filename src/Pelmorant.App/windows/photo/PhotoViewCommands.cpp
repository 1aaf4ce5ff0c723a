// The photo canvas's commands: the undo, redo, open, paste, Snapshot, grab-text and retry
// buttons, the strip's selection and its Delete question, the picker, and files dropped onto
// the canvas.
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Pelmorant.App/controls/AppDialog.h"
#include "Pelmorant.App/controls/FilePicker.h"
#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"
#include "Pelmorant.App/windows/photo/PhotoThumbnails.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

constexpr const char* kPhotoUriList = "text/uri-list";

// The picture kinds the picker shows, each in both letter cases: name filters are
// case-sensitive here, and cameras write "IMG_0001.JPG".
std::vector<std::string> PhotoPickerKinds() {
  std::vector<std::string> kinds;
  for (const char* kind : {".png", ".jpg", ".jpeg", ".webp", ".bmp", ".gif"}) {
    kinds.emplace_back(kind);
    kinds.push_back(QString::fromLatin1(kind).toUpper().toStdString());
  }
  return kinds;
}

}  // namespace

Task<> PhotoView::Awaited(Task<bool> task) { co_await std::move(task); }

// ---- Buttons ----

void PhotoView::OnUndoClick() {
  if (photo_) photo_->Undo();
}

void PhotoView::OnRedoClick() {
  if (photo_) photo_->Redo();
}

void PhotoView::OnOpenClick() {
  if (photo_ && window_) photo_->Track(OpenAsync(photo_, window_));
}

void PhotoView::OnPasteClick() {
  if (photo_) photo_->Track(Awaited(photo_->PasteAsync()));
}

void PhotoView::OnSnapshotClick() {
  if (photo_ && main_) main_->ScreenInkRequested.Raise(ScreenInkCommand::Snapshot);
}

void PhotoView::OnGrabTextClick() {
  if (photo_ && main_) main_->ScreenInkRequested.Raise(ScreenInkCommand::CaptureText);
}

void PhotoView::OnRetryAiClick() {
  if (!photo_) return;
  const PhotoAiTool tool =
      photo_->LastAiTool() == PhotoAiTool::RemoveArea ? PhotoAiTool::RemoveArea : PhotoAiTool::RemoveBackground;
  photo_->Track(photo_->RunAiAsync(tool));
}

Task<> PhotoView::OpenAsync(std::shared_ptr<PhotoViewModel> photo, QPointer<QQuickWindow> window) {
  // Tasks are named before they are awaited: g++ 12 destroys an awaited call's temporaries twice.
  FilePicker picker(photo->Ui());
  Task<std::optional<std::filesystem::path>> picking =
      picker.PickFileAsync(*window, PickerLocation::PicturesLibrary, PhotoPickerKinds());
  const std::optional<std::filesystem::path> chosen = co_await std::move(picking);
  if (!chosen) co_return;
  Task<> opening = photo->OpenFileCoreAsync(*chosen);
  co_await std::move(opening);
}

// ---- The strip ----

// The strip's current entry follows the view model's selected picture by identity; the canvas's
// own change of it writes nothing back.
void PhotoView::SyncStrip() {
  QQuickItem* strip = Element("Strip");
  if (!strip || !photo_) return;
  const std::shared_ptr<PhotoStripItem> selected = photo_->SelectedItem();
  const std::vector<std::shared_ptr<PhotoStripItem>>& items = photo_->Strip()->Items();
  int index = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (selected && items[i] == selected) index = static_cast<int>(i);
  }
  if (strip->property("currentIndex").toInt() == index) return;
  stripGuard_ = true;
  strip->setProperty("currentIndex", index);
  stripGuard_ = false;
}

std::shared_ptr<PhotoStripItem> PhotoView::StripItemAt(int index) const {
  if (!photo_ || index < 0) return nullptr;
  const std::vector<std::shared_ptr<PhotoStripItem>>& items = photo_->Strip()->Items();
  return static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)] : nullptr;
}

void PhotoView::OnStripSelectionChanged(int index) {
  if (stripGuard_) return;
  if (const std::shared_ptr<PhotoStripItem> item = StripItemAt(index)) photo_->SetSelectedItem(item);
}

QString PhotoView::Thumbnail(int index) {
  const std::shared_ptr<PhotoStripItem> item = StripItemAt(index);
  if (!item) return {};
  if (item->Path) return PhotoThumbnails::AddressOfFile(*item->Path);
  if (item->Pixels && thumbnails_) return thumbnails_->AddressOfPixels(item->Key, *item->Pixels);
  return {};
}

void PhotoView::OnDeleteClick(int index) {
  const std::shared_ptr<PhotoStripItem> item = StripItemAt(index);
  if (item && window_) photo_->Track(DeleteAsync(photo_, window_, item));
}

// Asks before deleting a saved picture or removing one that exists only in the editor; Enter
// chooses Cancel.
Task<> PhotoView::DeleteAsync(std::shared_ptr<PhotoViewModel> photo, QPointer<QQuickWindow> window,
                              std::shared_ptr<PhotoStripItem> item) {
  if (!window) co_return;
  const bool saved = item->Path.has_value();
  const std::string verb = saved ? "Delete" : "Remove";
  std::unique_ptr<AppDialog> dialog =
      AppDialog::Create(*window, photo->Ui(), verb + " " + item->Name + "?", PhotoViewModel::DeletePrompt(*item), verb,
                        AppDialogButton::Close, "Cancel");
  std::optional<AppDialogButton> answer;
  try {
    Task<AppDialogButton> showing = dialog->ShowAsync();
    answer = co_await std::move(showing);
  } catch (const std::logic_error&) {
    // Another dialog is showing.
  }
  if (!answer) {
    photo->ShowError("Close the open dialog first, then delete " + item->Name + " again.");
    co_return;
  }
  if (*answer == AppDialogButton::Primary) photo->Delete(*item);
}

// ---- Dropping files ----

bool PhotoView::OnDragOver(const QStringList& formats) const {
  return photo_ && formats.contains(QLatin1String(kPhotoUriList)) &&
         !formats.contains(QLatin1String(PhotoOptionsView::kDragMarker));
}

// Files dropped beside the picture open as pictures of their own, in order; dropped on it, they
// become its layers. Folders are skipped; an address that is no file here says so and the
// others go on.
bool PhotoView::OnDrop(const QList<QUrl>& urls, const QStringList& formats, QPointF at) {
  if (!OnDragOver(formats)) return false;
  bool onPicture = false;
  if (photo_->HasPicture() && host_ && host_->isVisible() && root_) {
    const QPointF inHost = host_->mapFromItem(root_, at);
    onPicture = inHost.x() >= 0 && inHost.x() <= host_->width() && inHost.y() >= 0 && inHost.y() <= host_->height();
  }
  photo_->Track(DropAsync(photo_, urls, onPicture));
  return true;
}

Task<> PhotoView::DropAsync(std::shared_ptr<PhotoViewModel> photo, QList<QUrl> urls, bool onPicture) {
  try {
    for (const QUrl& url : urls) {
      const std::filesystem::path path = url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
      if (path.empty()) {
        photo->ShowError(url.fileName().toStdString() +
                         " is not a file on this computer. Copy it to a folder first, then drop it.");
        continue;
      }
      std::error_code error;
      if (std::filesystem::is_directory(path, error)) continue;
      if (onPicture) {
        Task<bool> adding = photo->AddPastedImageAsync(path);
        co_await std::move(adding);
      } else {
        Task<> opening = photo->OpenFileCoreAsync(path);
        co_await std::move(opening);
      }
    }
  } catch (const std::exception& error) {
    photo->ShowError(std::string("Could not read what was dropped: ") + error.what());
  }
}

}  // namespace pelmorant
