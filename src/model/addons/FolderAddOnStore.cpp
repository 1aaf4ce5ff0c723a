#include "model/addons/FolderAddOnStore.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "model/addons/IAddOnDownloads.h"
#include "model/core/Cancellation.h"
#include "platform/core/FileWriter.h"
#include "platform/core/PlatformError.h"
#include "platform/core/SecureRandom.h"
#include "platform/files/Files.h"
#include "platform/files/MappedFiles.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".staging-";
constexpr std::string_view kRemovingPrefix = ".removing-";

bool IsHidden(const fs::directory_entry& entry) { return entry.path().filename().string().starts_with('.'); }

// The folders directly inside `folder` (none when it is missing).
std::vector<fs::directory_entry> SubFolders(const fs::path& folder) {
  std::vector<fs::directory_entry> folders;
  std::error_code missing;
  for (fs::directory_iterator it(folder, missing), end; !missing && it != end; it.increment(missing)) {
    if (it->is_directory(missing)) folders.push_back(*it);
  }
  return folders;
}

// Syncs `folder` and every folder below it, so the entries of the files written there are on the
// disk before the folder is published by a rename.
void SyncFolderTree(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) SyncFolder(entry.path());
  }
  SyncFolder(folder);
}

}  // namespace

FolderAddOnStore::FolderAddOnStore(fs::path root) : root_(std::move(root)) {}

std::optional<fs::path> FolderAddOnStore::Folder(const AddOn& addOn) const {
  const fs::path folder = IdFolder(addOn) / addOn.Version;
  std::error_code ignored;
  return fs::is_directory(folder, ignored) ? std::optional(folder) : std::nullopt;
}

bool FolderAddOnStore::HasOtherVersion(const AddOn& addOn) const {
  if (Folder(addOn)) return false;
  for (const fs::directory_entry& folder : SubFolders(IdFolder(addOn))) {
    if (!IsHidden(folder)) return true;
  }
  return false;
}

void FolderAddOnStore::Install(const AddOn& addOn, IAddOnDownloads& downloads, const ByteProgress& progress,
                               std::stop_token stop) {
  const fs::path idFolder = IdFolder(addOn);
  fs::create_directories(idFolder);
  SweepLeftovers(root_);
  SweepLeftovers(idFolder);
  const fs::path staging = idFolder / (std::string(kStagingPrefix) + NewGuid().ToDigits());
  const fs::path version = idFolder / addOn.Version;
  try {
    fs::create_directories(staging);
    std::int64_t done = 0;
    static const std::vector<AddOnFile> kNoFiles;
    for (const AddOnFile& file : addOn.Files ? *addOn.Files : kNoFiles) {
      const fs::path target = staging / file.Path;
      fs::create_directories(target.parent_path());
      if (CopyUnchanged(idFolder, file, target, stop)) {
        if (progress) progress(done + file.Size);
      } else {
        Download(
            addOn, file, downloads, target,
            [&](std::int64_t bytes) {
              if (progress) progress(done + bytes);
            },
            stop);
      }
      done += file.Size;
    }
    // Each file was synced as it was written; their entries go to the disk before the move.
    SyncFolderTree(staging);
    try {
      MoveNoReplace(staging, version);
    } catch (const PlatformError& error) {
      // Installed meanwhile (by another copy of the program): that version stands.
      if ((error.Code() != EEXIST && error.Code() != ENOTEMPTY) || !Folder(addOn)) throw;
      TryDelete(staging);
    }
    SyncFolder(idFolder);
  } catch (...) {
    TryDelete(staging);
    throw;
  }
  for (const fs::directory_entry& other : SubFolders(idFolder)) {
    if (other.path().filename() == addOn.Version) continue;
    try {
      MoveAwayAndDelete(other.path());
    } catch (const PlatformError&) {
      // In use or not ours to move: tried again at the next install.
    }
  }
}

void FolderAddOnStore::Remove(const AddOn& addOn) {
  const fs::path idFolder = IdFolder(addOn);
  std::error_code ignored;
  if (fs::exists(idFolder, ignored)) {
    if (const std::optional<fs::path> mapped = FindFileMappedInside(idFolder)) {
      throw fs::filesystem_error("A file of the add-on is loaded", *mapped,
                                 std::make_error_code(std::errc::device_or_resource_busy));
    }
    MoveAwayAndDelete(idFolder);
  }
  SweepLeftovers(root_);
}

bool FolderAddOnStore::CopyUnchanged(const fs::path& idFolder, const AddOnFile& file, const fs::path& target,
                                     const std::stop_token& stop) const {
  for (const fs::directory_entry& installed : SubFolders(idFolder)) {
    if (IsHidden(installed)) continue;
    const fs::path candidate = installed.path() / file.Path;
    std::error_code missing;
    if (!fs::is_regular_file(candidate, missing) ||
        fs::file_size(candidate, missing) != static_cast<std::uintmax_t>(file.Size) || missing) {
      continue;
    }
    std::ifstream input(candidate, std::ios::binary);
    if (!input) throw fs::filesystem_error("Could not open", candidate, std::make_error_code(std::errc::io_error));
    const ByteSource read = [&](std::span<std::byte> buffer) {
      input.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
      if (input.bad())
        throw fs::filesystem_error("Could not read", candidate, std::make_error_code(std::errc::io_error));
      return static_cast<std::size_t>(input.gcount());
    };
    FileWriter copy(target, FileSharing::Exclusive);
    const StreamedFile copied = StreamToFile(read, copy, file.Size, nullptr, stop);
    copy.Close();
    if (!copied.TooLong && copied.Bytes == file.Size && copied.Sha256 == file.Sha256) return true;
  }
  return false;
}

void FolderAddOnStore::Download(const AddOn& addOn, const AddOnFile& file, IAddOnDownloads& downloads,
                                const fs::path& target, const ByteProgress& progress, const std::stop_token& stop) {
  const std::unique_ptr<HttpResponse> body =
      downloads.Open("addons/" + addOn.Id + "/" + addOn.Version + "/" + file.Path, stop);
  FileWriter written(target, FileSharing::Exclusive);
  StreamedFile streamed;
  try {
    streamed = StreamToFile(*body, written, file.Size, progress, stop);
  } catch (const HttpError& error) {
    ThrowIfCancellationRequested(stop);
    if (error.TimedOut()) throw;
    // Broken off after the answer began: the download did not finish.
    throw std::runtime_error(error.what());
  }
  written.Close();
  if (streamed.TooLong) throw Damaged(addOn);
  if (streamed.Bytes < file.Size) throw AddOnException("The " + addOn.Name + " download was incomplete. Try again.");
  if (streamed.Sha256 != file.Sha256) throw Damaged(addOn);
}

AddOnException FolderAddOnStore::Damaged(const AddOn& addOn) {
  return AddOnException("The " + addOn.Name +
                        " download was damaged: it does not match what this version of Pelmorant expects. Try again.");
}

void FolderAddOnStore::MoveAwayAndDelete(const fs::path& folder) const {
  const fs::path away = root_ / (std::string(kRemovingPrefix) + NewGuid().ToDigits());
  MoveNoReplace(folder, away);
  TryDelete(away);
}

void FolderAddOnStore::SweepLeftovers(const fs::path& folder) {
  for (const fs::directory_entry& entry : SubFolders(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kStagingPrefix) || name.starts_with(kRemovingPrefix)) TryDelete(entry.path());
  }
}

void FolderAddOnStore::TryDelete(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace pelmorant
