/*
 * Asks statvfs how much the caller may still write and names the volume from the kernel's mount
 * table. ReadFreeSpace resolves the folder first, and both steps work on that resolved path. A
 * statvfs failure returns its error text and skips the mount lookup.
 */
#include "platform/files/FreeSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace pelmorant {
namespace {

// The mount point field of mountinfo escapes space, tab, newline and backslash as octal.
std::string UnescapeMountPoint(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      // Three octal digits follow the backslash: \040 is 32, a space, so /mnt/my\040disk becomes
      // /mnt/my disk.
      text += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

// Compares whole path components, so /mnt/data does not hold /mnt/database, as a plain text prefix
// would.
bool Holds(const std::filesystem::path& mountPoint, const std::filesystem::path& folder) {
  auto m = mountPoint.begin();
  auto f = folder.begin();
  for (; m != mountPoint.end(); ++m, ++f) {
    if (m->empty()) continue;  // a trailing separator
    if (f == folder.end() || *m != *f) return false;
  }
  return true;
}

std::string MountPointOf(const std::filesystem::path& folder) {
  std::ifstream info("/proc/self/mountinfo");
  std::string best = "/";
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    const std::string point = UnescapeMountPoint(mountPoint);
    // The mount points that pass are all ancestors of one folder, so the longest text is the
    // deepest: /mnt/data wins over /mnt.
    if (point.size() > best.size() && Holds(point, folder)) best = point;
  }
  return best;
}

}  // namespace

FreeSpaceReading ReadFreeSpace(const std::filesystem::path& folder) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), ignored);
  struct statvfs stats {};
  if (::statvfs(absolute.c_str(), &stats) != 0) {
    return FreeSpaceReading{.Error = std::strerror(errno), .Volume = {}, .FreeBytes = 0};
  }
  constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
  std::uint64_t bytes = 0;
  // A product too large for 64 bits, or above kLargest, is reported as kLargest instead of
  // wrapping.
  const bool overflow = __builtin_mul_overflow(std::uint64_t(stats.f_bavail), std::uint64_t(stats.f_frsize), &bytes);
  return FreeSpaceReading{.Error = std::nullopt,
                          .Volume = MountPointOf(absolute),
                          .FreeBytes = overflow || bytes > std::uint64_t(kLargest) ? kLargest : std::int64_t(bytes)};
}

}  // namespace pelmorant
