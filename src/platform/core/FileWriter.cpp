#include "platform/core/FileWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/PlatformError.h"

namespace pelmorant {

FileWriter::FileWriter(const std::filesystem::path& path, FileCreation creation, FileSharing sharing,
                       std::filesystem::perms mode)
    : path_(path) {
  const int exclusive = creation == FileCreation::CreateNew ? O_EXCL : 0;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | exclusive | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd_ < 0) PlatformError::ThrowLast("open " + path.string());
  // Closes the half-opened file and reports why (the error is made before the close).
  const auto fail = [&](const PlatformError& error) {
    ::close(fd_);
    fd_ = -1;
    throw error;
  };
  if (sharing == FileSharing::Exclusive && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    fail(errno == EWOULDBLOCK ? PlatformError("open " + path.string(), EWOULDBLOCK, "the file is in use")
                              : PlatformError("flock " + path.string(), errno));
  }
  // A named pipe or a device has nothing to cut.
  struct stat status {};
  if (::fstat(fd_, &status) != 0) fail(PlatformError("fstat " + path.string(), errno));
  if (S_ISREG(status.st_mode) && ::ftruncate(fd_, 0) != 0) fail(PlatformError("ftruncate " + path.string(), errno));
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void FileWriter::Write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) PlatformError::ThrowLast("write " + path_.string());
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

void FileWriter::SetMode(std::filesystem::perms mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) PlatformError::ThrowLast("fchmod " + path_.string());
}

void FileWriter::Sync() {
  if (::fsync(fd_) != 0) PlatformError::ThrowLast("fsync " + path_.string());
}

void FileWriter::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) PlatformError::ThrowLast("close " + path_.string());
}

void WriteNewFile(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  FileWriter writer(path, FileCreation::CreateNew);
  try {
    writer.Write(bytes);
    writer.Sync();
    writer.Close();
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
}

}  // namespace pelmorant
