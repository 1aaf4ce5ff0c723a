// The Snapshot block of the main view model: a picture of part of the screen is saved as a new
// PNG in the Snapshot folder (never over another file), copied to the clipboard and announced.
#include <cerrno>
#include <cstdio>
#include <span>

#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "model/photo/PhotoSaveName.h"
#include "model/time/Ticks.h"
#include "platform/core/FileWriter.h"
#include "platform/core/PlatformError.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

constexpr std::string_view kNoSnapshotFolder = "Could not save the Snapshot: there is no Snapshot folder.";

// "Snapshot 2026-03-01 142530" of the local time.
std::string SnapshotStem(const DateTimeOffset& local) {
  const CivilTime time = ToCivil(local.Ticks);
  char text[40];
  std::snprintf(text, sizeof text, "Snapshot %04d-%02d-%02d %02d%02d%02d", time.Year, time.Month, time.Day, time.Hour,
                time.Minute, time.Second);
  return text;
}

// Creates the folder when missing and writes the bytes to the first free name of the stem; a
// name taken by anything (file, folder, link) moves on to the next, any other failure ends it.
std::filesystem::path WriteSnapshot(const std::filesystem::path& folder, const std::string& stem,
                                    const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(folder);
  for (const std::filesystem::path& path : PhotoSaveName::Numbered(folder, stem, ".png")) {
    try {
      WriteNewFile(path, std::as_bytes(std::span(bytes)));
      return path;
    } catch (const PlatformError& error) {
      if (error.Code() != EEXIST) throw;
    }
  }
  return {};  // The candidates never end.
}

}  // namespace

void MainViewModel::SetDefaultSnapshotFolder(std::optional<std::string> folder) {
  CheckThread("SetDefaultSnapshotFolder");
  defaultSnapshotFolder_ = std::move(folder);
}

std::optional<std::string> MainViewModel::SnapshotFolder() const {
  CheckThread("SnapshotFolder");
  if (preferences_ && preferences_->SnapshotFolder && !preferences_->SnapshotFolder->empty()) {
    return preferences_->SnapshotFolder;
  }
  if (defaultSnapshotFolder_ && !defaultSnapshotFolder_->empty()) return defaultSnapshotFolder_;
  return std::nullopt;
}

Task<std::optional<std::string>> MainViewModel::SaveSnapshotAsync(PhotoPixels pixels) {
  CheckThread("SaveSnapshotAsync");
  const auto self = shared_from_this();
  const std::shared_ptr<IPhotoImaging> imaging = imaging_;
  const std::optional<std::string> folder = SnapshotFolder();
  if (!imaging || !folder) {
    ShowError(std::string(kNoSnapshotFolder));
    co_return std::nullopt;
  }

  std::filesystem::path saved;
  std::exception_ptr failure;
  try {
    Task<std::vector<std::uint8_t>> encoding = imaging->EncodeAsync(pixels, PhotoFormat::Png, 100);
    const std::vector<std::uint8_t> bytes = co_await std::move(encoding);
    const std::string stem = SnapshotStem(clock_->LocalNow());
    Task<std::filesystem::path> writing = RunOffThread<std::filesystem::path>(
        *pool_, *ui_, [&folder, &stem, &bytes] { return WriteSnapshot(*folder, stem, bytes); });
    saved = co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Snapshot: saving failed: " + DescribeException(failure));
    ShowError("Could not save the Snapshot: " + ExceptionMessage(failure));
    co_return std::nullopt;
  }

  const std::string name = saved.filename().string();
  try {
    Task<std::uint32_t> copying = imaging->CopyToClipboardAsync(std::move(pixels));
    co_await std::move(copying);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Snapshot: copying failed: " + DescribeException(failure));
    ShowError("Saved " + name + ", but could not copy it: " + ExceptionMessage(failure));
  } else {
    ShowToast("Saved " + name + " and copied it", saved.string());
  }
  co_return saved.string();
}

void MainViewModel::SetFileReveal(std::shared_ptr<IFileReveal> reveal) {
  CheckThread("SetFileReveal");
  fileReveal_ = std::move(reveal);
}

void MainViewModel::RunToastAction() {
  CheckThread("RunToastAction");
  if (toast_ && toast_->Path && fileReveal_) fileReveal_->Reveal(*toast_->Path);
}

}  // namespace pelmorant
