#include "platform/picture/PictureFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/PlatformError.h"
#include "platform/picture/PictureError.h"

namespace pelmorant::PictureFiles {
namespace {

struct PictureFileCloser {
  int Fd;
  ~PictureFileCloser() { ::close(Fd); }
};

}  // namespace

std::vector<std::uint8_t> Read(const std::filesystem::path& path, std::size_t limit) {
  // Opened without blocking and checked to be a regular file before reading: a named pipe would
  // wait for a writer, a device would stream without end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) PlatformError::ThrowLast("open " + path.string());
  const PictureFileCloser closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) PlatformError::ThrowLast("fstat " + path.string());
  if (!S_ISREG(status.st_mode)) {
    throw PictureError("Could not read the picture " + path.string() + ": it is not a regular file.");
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) PlatformError::ThrowLast("read " + path.string());
    if (got == 0) break;  // the file shrank while being read
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace pelmorant::PictureFiles
