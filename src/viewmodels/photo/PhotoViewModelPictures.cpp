// The pictures block of the photo view model: listing the Snapshot folder, opening files,
// choosing a picture in the strip, showing it, and pasting from the clipboard.
#include <chrono>
#include <cstdio>
#include <set>

#include "model/core/ExceptionText.h"
#include "model/photo/PictureExtensions.h"
#include "model/time/Ticks.h"
#include "viewmodels/photo/PhotoPaths.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

// The local time of a file's last write.
DateTimeOffset PhotoLastWriteTime(const fs::directory_entry& entry) {
  // The file clock has its own epoch, so the time is moved to the system clock before it is
  // counted from the Unix epoch.
  const auto utc = std::chrono::file_clock::to_sys(entry.last_write_time());
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(utc.time_since_epoch()).count();
  // Splits the count into whole seconds and the remaining nanoseconds: 1,500,000,000 becomes 1 and
  // 500,000,000.
  return TimeProvider::LocalAt(UtcTicksFromUnix(since / 1'000'000'000, since % 1'000'000'000));
}

// "Pasted 2026-03-01 142530" of the local time.
std::string PastedName(const DateTimeOffset& local) {
  const CivilTime time = ToCivil(local.Ticks);
  char text[40];
  // The time has no colons because this name also becomes the stem of the saved file. The text
  // takes 24 characters plus the closing null, which fits the buffer.
  std::snprintf(text, sizeof text, "Pasted %04d-%02d-%02d %02d%02d%02d", time.Year, time.Month, time.Day, time.Hour,
                time.Minute, time.Second);
  return text;
}

}  // namespace

bool PhotoViewModel::CanOpen(const fs::path& path) { return pelmorant::CanOpen(path); }

// Adds an entry without decoding it; History stays empty until LoadAsync fills it. It does not
// look for duplicates, so callers try Find first, and they pass a full path because the path text
// is the key.
PhotoViewModel::PicturePtr PhotoViewModel::AddPicture(const fs::path& path) {
  auto picture = std::make_shared<Picture>();
  picture->Key = path.string();
  picture->Path = path;
  picture->Name = path.filename().string();
  pictures_.push_back(picture);
  return picture;
}

// Merges the folder listing into pictures_ rather than rebuilding it, so known pictures keep their
// object, their history and their opened mark.
void PhotoViewModel::Refresh() {
  CheckThread("Refresh");
  std::set<std::string> seen;
  const std::optional<std::string> folder = snapshotFolder_ ? snapshotFolder_() : std::nullopt;
  if (folder) {
    try {
      fs::create_directories(*folder);
      for (const fs::directory_entry& entry : fs::directory_iterator(*folder)) {
        // A folder, a pipe or a device named like a picture is no picture.
        if (!entry.is_regular_file() || !CanOpen(entry.path())) continue;
        const fs::path full = FullPhotoPath(entry.path());
        seen.insert(full.string());
        PicturePtr picture = Find(full.string());
        if (!picture) picture = AddPicture(full);
        // An opened picture keeps the time it was opened, which OpenAsync stored, so a refresh
        // does not change that to the file's own time.
        if (!picture->Opened) picture->Modified = PhotoLastWriteTime(entry);
      }
    } catch (const fs::filesystem_error& error) {
      ShowError("Could not list the Snapshot folder " + *folder + ": " + error.code().message());
    }
  }
  // A picture goes only if it was not opened, is not in the listing and has no unsaved edits.
  // Pasted pictures have no file to be listed but are marked as opened, so they stay.
  std::erase_if(pictures_, [&seen](const PicturePtr& picture) {
    return !picture->Opened && !seen.contains(picture->Key) && (!picture->History || picture->History->IsSaved());
  });
  // Runs after the removal, so the current key cannot point at an entry that was just dropped.
  if (currentKey_ && !Find(*currentKey_)) currentKey_.reset();
  Changed();
}

void PhotoViewModel::OpenFileAsync(const fs::path& path) {
  CheckThread("OpenFileAsync");
  Track(OpenFileCoreAsync(path));
}

// Not a coroutine itself: it resolves the path at once and passes it on by value, so the caller's
// reference is not needed after the first suspension.
Task<> PhotoViewModel::OpenFileCoreAsync(const fs::path& path) { return OpenAsync(FullPhotoPath(path)); }

Task<> PhotoViewModel::OpenAsync(fs::path path) {
  // Keeps the view model alive while the coroutine is suspended.
  const auto self = shared_from_this();
  if (!CanOpen(path)) {
    ShowError("Photo opens PNG, JPEG, WebP, BMP and GIF pictures, not " + path.filename().string() + ".");
    co_return;
  }
  const std::string key = path.string();
  // Set before decoding starts. If another picture is opened or selected meanwhile, it overwrites
  // this key and ShowIfStillWanted leaves that newer choice on screen.
  wantedKey_ = key;
  PicturePtr picture = Find(key);
  const bool isNew = !picture;
  // The new entry stays out of pictures_ until its file has decoded, so a failed open leaves
  // nothing in the strip.
  if (isNew) {
    picture = std::make_shared<Picture>();
    picture->Key = key;
    picture->Path = path;
    picture->Name = path.filename().string();
  }
  if (!picture->History) {
    const bool loaded = co_await LoadAsync(picture);
    if (!loaded) co_return;
  }
  if (isNew) {
    // The folder listing may have added the file while it was decoding.
    if (PicturePtr listed = Find(key)) {
      // A history the listed entry already has is kept, since it may hold edits; the one just
      // decoded is then dropped.
      if (!listed->History) listed->History = std::move(picture->History);
      picture = std::move(listed);
    } else {
      pictures_.push_back(picture);
    }
  }
  picture->Opened = true;
  picture->Modified = clock_->LocalNow();
  picture->Sequence = ++openCounter_;
  ShowIfStillWanted(key);
}

// Fills History from the file and reports a failure to the user itself, so callers only stop on
// false. The picture must have a Path; pasted ones have none, but they start with a history and so
// do not need loading.
Task<bool> PhotoViewModel::LoadAsync(PicturePtr picture) {
  std::exception_ptr failure;
  try {
    Task<PhotoPixels> decoding = imaging_->DecodeAsync(*picture->Path);
    PhotoPixels pixels = co_await std::move(decoding);
    // The decoder may finish on another thread, and the picture may only be touched on the UI
    // thread.
    if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
    // Two loads of one picture can overlap; the first to finish wins, so the second cannot wipe
    // edits made since.
    if (!picture->History) picture->History.emplace(PhotoState::Start(std::move(pixels)));
    co_return true;
  } catch (...) {
    // co_await is not allowed inside a catch block, so the exception is kept and handled after the
    // move to the UI thread.
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  Log("Photo: could not open " + picture->Path->string() + ": " + DescribeException(failure));
  ShowError("Could not open " + picture->Name + ": " + ExceptionMessage(failure));
  co_return false;
}

void PhotoViewModel::SetSelectedItem(const std::shared_ptr<PhotoStripItem>& item) {
  CheckThread("SelectedItem");
  if (!item || item->Key == currentKey_) return;
  if (PicturePtr picture = Find(item->Key)) Track(SelectAsync(std::move(picture)));
}

Task<> PhotoViewModel::SelectAsync(PicturePtr picture) {
  const auto self = shared_from_this();
  wantedKey_ = picture->Key;
  if (!picture->History) {
    const bool loaded = co_await LoadAsync(picture);
    if (!loaded) co_return;
  }
  ShowIfStillWanted(picture->Key);
}

// A picture that is no longer wanted still raises Changed, because opening it may have added or
// updated an entry in the strip.
void PhotoViewModel::ShowIfStillWanted(const std::string& key) {
  if (wantedKey_ == key) {
    Show(key);
  } else {
    Changed();
  }
}

void PhotoViewModel::Show(const std::optional<std::string>& key) {
  // Has to come before currentKey_ changes, so that open text goes to the picture it was typed on.
  CommitCalloutText();
  // The history is released only if the file can restore it: there is a path, no edit to undo or
  // redo, and nothing unsaved. Showing the same picture again keeps it.
  if (const PicturePtr shown = CurrentPicture(); shown && shown->Path && shown->History &&
                                                 shown->History->Index() == 0 && shown->History->IsSaved() &&
                                                 !shown->History->CanRedo() && shown->Key != key) {
    // Only looked at: decoded again when next shown, so unedited pictures hold no memory.
    shown->History.reset();
  }
  ClearPending();
  CancelEyedropper();
  currentKey_ = key;
  selection_.clear();
  ++generation_;
  zoom_.reset();
  if (aiError_) SetAiError(std::nullopt);
  Changed();
  NotifyZoom();
}

Task<bool> PhotoViewModel::PasteAsync() {
  CheckThread("PasteAsync");
  const auto self = shared_from_this();
  // Marks copied in the app go first if they are newer than the system clipboard's content.
  if (Current() && CopiedMarksAreNewest()) co_return PasteMarks();
  // Remembers which picture was shown when the paste began, since the user can switch while the
  // clipboard is read.
  const std::optional<std::string> target = Current() ? currentKey_ : std::nullopt;
  std::optional<PhotoPixels> picture;
  std::exception_ptr failure;
  try {
    Task<std::optional<PhotoPixels>> reading = imaging_->ReadClipboardAsync();
    picture = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Photo: reading the clipboard failed: " + DescribeException(failure));
    ShowError("Could not read the picture on the clipboard: " + ExceptionMessage(failure));
    co_return false;
  }
  // No exception and no picture means the clipboard holds something else, so text is tried next.
  if (!picture) {
    Task<bool> pasting = PasteTextAsync(target);
    co_return co_await std::move(pasting);
  }
  if (target) co_return AddPasted(*target, std::move(*picture));

  const DateTimeOffset now = clock_->LocalNow();
  // One counter value serves as both key and sequence, so two pastes within the same second share
  // a name but not a key.
  const std::int64_t number = ++openCounter_;
  auto pasted = std::make_shared<Picture>();
  pasted->Key = "pasted:" + std::to_string(number);
  pasted->Name = PastedName(now);
  // SaveAsync builds the file name from the stem, as there is no path to derive one from.
  pasted->Stem = pasted->Name;
  pasted->Modified = now;
  pasted->Sequence = number;
  pasted->Opened = true;
  pasted->History.emplace(PhotoState::Start(std::move(*picture)), -1);
  pictures_.push_back(pasted);
  wantedKey_ = pasted->Key;
  Show(pasted->Key);
  co_return true;
}

Task<bool> PhotoViewModel::AddPastedImageAsync(std::filesystem::path path) {
  CheckThread("AddPastedImageAsync");
  const auto self = shared_from_this();
  if (!Current() || !currentKey_) co_return false;
  // Copied before the decoding, so AddPasted can tell whether the same picture is still shown
  // afterwards.
  const std::string key = *currentKey_;
  const std::string name = path.filename().string();
  if (!CanOpen(path)) {
    ShowError("Photo pastes PNG, JPEG, WebP, BMP and GIF pictures, not " + name + ".");
    co_return false;
  }
  std::exception_ptr failure;
  std::optional<PhotoPixels> pixels;
  try {
    Task<PhotoPixels> decoding = imaging_->DecodeAsync(path);
    pixels = co_await std::move(decoding);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Photo: could not read " + path.string() + " to paste: " + DescribeException(failure));
    ShowError("Could not paste " + name + ": " + ExceptionMessage(failure));
    co_return false;
  }
  co_return AddPasted(key, std::move(*pixels));
}

bool PhotoViewModel::AddPasted(const std::string& key, PhotoPixels pixels) {
  CheckThread("AddPasted");
  // The user moved to another picture while the pixels were read, so they are dropped rather than
  // pasted onto the wrong one.
  if (currentKey_ != key) return false;
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) return false;
  PhotoStatePtr next = committed->Paste(std::move(pixels));
  // The new layer is the last one in the list. Its id is read before next is moved away, and the
  // selection is set before Push so that it is right when the new state arrives.
  selection_ = {next->Pasted->back()->Id};
  Push(std::move(next));
  return true;
}

bool PhotoViewModel::ReplacePastedImagePixels(const Guid& id, PhotoPixels pixels) {
  CheckThread("ReplacePastedImagePixels");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  // The layer may be gone by the time its new pixels arrive; then nothing is pushed and the
  // history stays as it was.
  if (!committed || !committed->Find(id)) return false;
  Push(committed->WithPastedPixels(id, std::move(pixels)));
  return true;
}

}  // namespace pelmorant
