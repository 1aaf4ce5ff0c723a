// The saving block of the photo view model: the edited picture goes to a new file beside the
// opened one (a free "-edited" name) or, for a pasted picture, into the Snapshot folder (a free
// numbered name); no file is ever overwritten.
#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "model/photo/PhotoRender.h"
#include "model/photo/PhotoSaveName.h"
#include "viewmodels/photo/PhotoFileSave.h"
#include "viewmodels/photo/PhotoPaths.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

namespace fs = std::filesystem;

Task<bool> PhotoViewModel::SaveAsync() {
  CheckThread("SaveAsync");
  const auto self = shared_from_this();
  // A change still pending becomes a history step first, so the file holds what the user sees.
  if (pendingState_) Push(pendingState_);
  const PicturePtr picture = CurrentPicture();
  if (!picture || !picture->History) co_return false;
  // State and settings are copied here, so edits or option changes made during the save do not
  // reach the file being written.
  const PhotoStatePtr state = picture->History->Current();
  const PhotoOutput settings = output_;
  const std::optional<std::string> snapshotFolder =
      picture->Path || !snapshotFolder_ ? std::nullopt : snapshotFolder_();
  if (!picture->Path && !snapshotFolder) {
    ShowError("Could not save " + picture->Name + ": there is no Snapshot folder.");
    co_return false;
  }
  // For an opened picture this is its own path, from which a free "-edited" name is derived; for a
  // pasted one it is the wished name in the Snapshot folder, numbered if taken.
  const fs::path target = picture->Path ? *picture->Path
                                        : fs::path(*snapshotFolder) /
                                              (*picture->Stem + std::string(PhotoOutput::ExtensionOf(settings.Format)));
  const bool pasted = !picture->Path;

  fs::path saved;
  std::exception_ptr failure;
  try {
    // Flattening runs on the pool to keep the UI responsive. The lambda holds its own share of the
    // state.
    Task<PhotoPixels> flattening =
        RunOffThread<PhotoPixels>(*pool_, *ui_, [state, settings] { return PhotoRender::Flatten(*state, settings); });
    PhotoPixels pixels = co_await std::move(flattening);
    Task<std::vector<std::uint8_t>> encoding =
        imaging_->EncodeAsync(std::move(pixels), settings.Format, settings.Quality);
    const std::vector<std::uint8_t> bytes = co_await std::move(encoding);
    // The references are valid because target, bytes and settings live in this coroutine's frame,
    // which stays suspended until the writing has ended.
    Task<fs::path> writing = RunOffThread<fs::path>(*pool_, *ui_, [&target, &bytes, pasted, &settings] {
      return SaveNewPhotoFile(target.parent_path(), bytes, [&](const std::function<bool(const fs::path&)>& taken) {
        return pasted ? FirstFreeNumbered(target, taken) : PhotoSaveName::Next(target, settings.Format, taken);
      });
    });
    saved = co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Photo: saving " + picture->Name + " failed: " + DescribeException(failure));
    ShowError("Could not save " + picture->Name + ": " + ExceptionMessage(failure));
    co_return false;
  }

  // An edit made while saving leaves the picture unsaved.
  if (picture->History && picture->History->Current() == state) picture->History->MarkSaved();
  const std::string text = "Saved " + saved.filename().string();
  SetStatus(text);
  if (showToast_) showToast_(text, saved.string());
  // The Refresh below finds a file saved in the Snapshot folder by itself. One saved elsewhere is
  // added here and marked as opened, or that Refresh would remove it again.
  if (!IsInFolder(saved)) {
    const PicturePtr added = Find(saved.string()) ? Find(saved.string()) : AddPicture(saved);
    added->Opened = true;
    added->Modified = clock_->LocalNow();
    added->Sequence = ++openCounter_;
  }
  Refresh();
  co_return true;
}

fs::path PhotoViewModel::NextFree(const fs::path& path) { return FirstFreeNumbered(path, PhotoNameTaken); }

// True only for files directly in the folder, not in its subfolders, as just the parent path is
// compared.
bool PhotoViewModel::IsInFolder(const fs::path& path) const {
  CheckThread("IsInFolder");
  const std::optional<std::string> folder = snapshotFolder_ ? snapshotFolder_() : std::nullopt;
  if (!folder) return false;
  // A closing slash would break the comparison, as parent_path() returns none: "/a/snap/" becomes
  // "/a/snap". The root "/" is left alone.
  std::string full = FullPhotoPath(*folder).string();
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return FullPhotoPath(path).parent_path().string() == full;
}

}  // namespace pelmorant
