#include "platform/core/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/core/PlatformError.h"

namespace pelmorant {

void EnsurePrivateFolder(const std::filesystem::path& folder, uid_t uid) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw PlatformError("mkdir(" + folder.string() + ")", errno);
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) throw PlatformError("lstat(" + folder.string() + ")", errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 07777) != 0700) {
    throw PlatformError(
        "EnsurePrivateFolder", EPERM,
        fmt::format("{} is not a folder owned by uid {} with mode 0700; refusing to use it", folder.string(), uid));
  }
}

void EnsurePrivateFolder(const std::filesystem::path& folder) { EnsurePrivateFolder(folder, getuid()); }

}  // namespace pelmorant
