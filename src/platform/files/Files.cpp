/*
 * Thin wrappers over file calls, in which failures mostly become a PlatformError, while an absent
 * file can be an ordinary answer given as nullopt or false. Descriptors live in OpenFile, so a
 * throw halfway through still closes them. To replace a document, a caller can fill a side file
 * with WriteFile and pass it to ReplaceFile, as CopyFilesReplacing does with its own copies.
 */
#include "platform/files/Files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/FileWriter.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

// An open file descriptor, closed when it goes out of scope.
class OpenFile {
 public:
  // Opens `path`; `fd_` stays -1 with errno set when that fails.
  OpenFile(const std::filesystem::path& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0666)) {}
  OpenFile(const std::filesystem::path& path, int flags, const char* call) : OpenFile(path, flags) {
    if (fd_ < 0) PlatformError::ThrowLast(call);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  int Fd() const { return fd_; }

  // Closes now and reports a failure, which for a written file can be the first sign of lost data.
  void Close(const char* call) {
    const int fd = fd_;
    // Given up before the call, so that after a throw the destructor does not close the same
    // number again. EINTR passes as success because Linux has already released the descriptor by
    // then.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) PlatformError::ThrowLast(call);
  }

  void Sync(const char* call) const {
    if (::fsync(fd_) != 0) PlatformError::ThrowLast(call);
  }

 private:
  int fd_;
};

// ENOTDIR means that a part of the path is a file rather than a folder, so nothing can exist
// beneath it.
bool IsMissing(int code) { return code == ENOENT || code == ENOTDIR; }

}  // namespace

std::optional<std::string> ReadFileIfExists(const std::filesystem::path& path) {
  OpenFile file(path, O_RDONLY);
  if (file.Fd() < 0) {
    if (IsMissing(errno)) return std::nullopt;
    PlatformError::ThrowLast("open");
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Fd(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      PlatformError::ThrowLast("read");
    }
    if (n == 0) break;
    // A read may return less than the buffer holds, so just its n bytes are added and the loop
    // goes on until 0: a regular file of 100000 bytes typically arrives as 65536, then 34464, then
    // 0.
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

void MakeEmptyFileNoFollow(const std::filesystem::path& path) {
  OpenFile file(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, "open");
  file.Close("close");
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  OpenFile file(path, O_WRONLY | O_CREAT | O_TRUNC, "open");
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.Fd(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      PlatformError::ThrowLast("write");
    }
    // A write may take just part of the bytes: if 4 of 10 went out, the next turn sends the
    // remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  file.Close("close");
}

void ReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  {
    // fsync works on the file, not on what this descriptor wrote, so opening for reading is enough
    // to flush data written earlier through another one.
    OpenFile written(source, O_RDONLY, "open");
    written.Sync("fsync");
  }
  if (::rename(source.c_str(), target.c_str()) != 0) PlatformError::ThrowLast("rename");
  SyncFolder(target.has_parent_path() ? target.parent_path() : ".");
}

void SyncFolder(const std::filesystem::path& folder) {
  OpenFile entries(folder, O_RDONLY | O_DIRECTORY, "open");
  // Some file systems cannot sync a folder; its entries have changed all the same.
  if (::fsync(entries.Fd()) != 0 && errno != EINVAL && errno != ENOTSUP) PlatformError::ThrowLast("fsync");
}

void CopyFilesReplacing(const std::filesystem::path& source, const std::filesystem::path& target) {
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path installed = target / entry.path().filename();
    // The side file sits in the target folder so that the rename stays within one file system; a
    // leftover from an interrupted run is overwritten.
    const std::filesystem::path incoming = installed.string() + ".new";
    std::filesystem::copy_file(entry.path(), incoming, std::filesystem::copy_options::overwrite_existing);
    ReplaceFile(incoming, installed);
  }
}

void MoveNoReplace(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    PlatformError::ThrowLast("renameat2");
  }
}

bool MoveNoReplaceIfPresent(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == ENOENT) return false;
  PlatformError::ThrowLast("renameat2");
}

bool DeleteFileIfPresent(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  PlatformError::ThrowLast("unlink");
}

bool ProbeFileCreation(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path path = folder / name;
  try {
    FileWriter(path, FileCreation::CreateNew).Close();
  } catch (const PlatformError&) {
    return false;
  }
  ::unlink(path.c_str());
  return true;
}

// Adding or renaming an entry takes search permission (X_OK) on the folder as well as write
// permission.
bool CanWriteTo(const std::filesystem::path& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

}  // namespace pelmorant
