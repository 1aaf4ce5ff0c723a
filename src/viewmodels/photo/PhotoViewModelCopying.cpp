// The copying block of the photo view model: the picture to the clipboard, into a file to drag
// out into another application, and deleting a picture from the strip.
#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "model/photo/PhotoDragFile.h"
#include "model/photo/PhotoRender.h"
#include "platform/core/FileWriter.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDragOutHint = "Drag this into another app to drop the picture there.";
constexpr std::string_view kCopied = "Copied to the clipboard.";
constexpr std::int32_t kDragFoldersKept = 3;

}  // namespace

// Flattens on the pool. The lambda holds its own copies of the state pointer and the settings, so
// edits made meanwhile do not reach the picture being flattened.
Task<PhotoPixels> PhotoViewModel::CopyPixelsAsync(PhotoStatePtr state) {
  CheckThread("CopyPixelsAsync");
  const auto self = shared_from_this();
  // The settings are read here, on the UI thread that changes them.
  const PhotoOutput output = output_;
  Task<PhotoPixels> flattening =
      RunOffThread<PhotoPixels>(*pool_, *ui_, [state, output] { return PhotoRender::Flatten(*state, output); });
  co_return co_await std::move(flattening);
}

// Gives true with the clipboard's sequence number, or false with 0 after a failure, which is
// logged and shown here instead of thrown. CopyShortcutAsync stores the number, and
// CopiedMarksAreNewest compares it with the clipboard's current one.
Task<std::pair<bool, std::uint32_t>> PhotoViewModel::CopyPictureAsync(PhotoStatePtr state) {
  CheckThread("CopyPictureAsync");
  const auto self = shared_from_this();
  std::uint32_t sequence = 0;
  std::exception_ptr failure;
  try {
    Task<PhotoPixels> flattening = CopyPixelsAsync(std::move(state));
    PhotoPixels pixels = co_await std::move(flattening);
    Task<std::uint32_t> copying = imaging_->CopyToClipboardAsync(std::move(pixels));
    sequence = co_await std::move(copying);
  } catch (...) {
    // C++ does not allow co_await inside a catch block, so the exception is kept and handled after
    // the return to the UI thread.
    failure = std::current_exception();
  }
  // Log and ShowError below check for the UI thread, and a failed await may have resumed
  // elsewhere.
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Photo: copying failed: " + DescribeException(failure));
    ShowError("Could not copy the picture: " + ExceptionMessage(failure));
    co_return std::pair<bool, std::uint32_t>(false, 0);
  }
  SetStatus(std::string(kCopied));
  if (showToast_) showToast_(std::string(kCopied), std::nullopt);
  co_return std::pair<bool, std::uint32_t>(true, sequence);
}

void PhotoViewModel::SetDragFolder(fs::path folder) {
  CheckThread("SetDragFolder");
  dragFolder_ = std::move(folder);
}

// Writes the committed picture to a new file and gives its path, or nothing when no picture is
// open or a step fails.
Task<std::optional<fs::path>> PhotoViewModel::WriteDragFileAsync() {
  CheckThread("WriteDragFileAsync");
  const auto self = shared_from_this();
  // A pending edit is pushed before Committed is read; in the other order the file would lack that
  // edit.
  if (pendingState_) Push(pendingState_);
  const PicturePtr picture = CurrentPicture();
  const PhotoStatePtr committed = Committed();
  if (!picture || !committed) co_return std::nullopt;
  const fs::path path =
      PhotoDragFile::NewPath(dragFolder_, clock_->UtcNow(), PhotoDragFile::NameFor(picture->Path, picture->Stem));
  std::exception_ptr failure;
  try {
    Task<PhotoPixels> flattening = CopyPixelsAsync(committed);
    PhotoPixels pixels = co_await std::move(flattening);
    // The file is PNG whatever format the output settings name, although the flattening before it
    // does use those settings.
    Task<std::vector<std::uint8_t>> encoding = imaging_->EncodeAsync(std::move(pixels), PhotoFormat::Png, 100);
    const std::vector<std::uint8_t> bytes = co_await std::move(encoding);
    // Capturing path and bytes by reference works because both live in this coroutine's frame,
    // which stays suspended until the write is awaited.
    Task<bool> writing = RunOffThread<bool>(*pool_, *ui_, [&path, &bytes] {
      // The folder has to exist before the file can be created in it.
      fs::create_directories(path.parent_path());
      WriteNewFile(path, std::as_bytes(std::span(bytes)));
      return true;
    });
    co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Photo: writing the picture to drag failed: " + DescribeException(failure));
    ShowError("Could not drag the picture: " + ExceptionMessage(failure));
    co_return std::nullopt;
  }
  // By now the file is written, so a failed cleanup is logged and the path is still returned. The
  // new path is passed along with the number of folders to keep.
  try {
    PhotoDragFile::Clean(dragFolder_, kDragFoldersKept, path);
  } catch (...) {
    Log("Photo: cleaning up older drag files failed: " + DescribeException(std::current_exception()));
  }
  co_return path;
}

void PhotoViewModel::ShowDragOutHint() {
  CheckThread("ShowDragOutHint");
  if (Current()) SetStatus(std::string(kDragOutHint));
}

// An item without a path exists in memory alone, so the question speaks of removing it and not of
// deleting a file.
std::string PhotoViewModel::DeletePrompt(const PhotoStripItem& item) {
  std::string text =
      item.Path ? "Delete " + item.Name + "? The file is deleted." : "Remove " + item.Name + "? It was never saved.";
  if (item.HasUnsavedEdits) text += " Its unsaved edits are lost.";
  return text;
}

// The file goes first and the list entry second. If the file cannot be deleted, the method returns
// with the picture and its edits still in the strip. A file that is already gone is no error for
// fs::remove, so its entry is still removed.
void PhotoViewModel::Delete(const PhotoStripItem& item) {
  CheckThread("Delete");
  if (item.Path) {
    try {
      fs::remove(*item.Path);
    } catch (const fs::filesystem_error& error) {
      ShowError("Could not delete " + item.Name + ": " + error.code().message());
      return;
    }
  }
  std::erase_if(pictures_, [&item](const PicturePtr& picture) { return picture->Key == item.Key; });
  // After the open picture is erased, currentKey_ names nothing in the list, so the view is
  // switched to no picture. For another picture, refreshing the strip is enough.
  if (currentKey_ == item.Key) {
    Show(std::nullopt);
  } else {
    Changed();
  }
}

}  // namespace pelmorant
