#include "platform/core/FileAppend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/PlatformError.h"

namespace pelmorant {

void AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) PlatformError::ThrowLast("open(" + path.string() + ")");
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int code = written < 0 ? errno : EIO;
      close(fd);
      throw PlatformError("write(" + path.string() + ")", code);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (close(fd) != 0) PlatformError::ThrowLast("close(" + path.string() + ")");
}

}  // namespace pelmorant
