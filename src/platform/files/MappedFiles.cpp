/*
 * Scans the process's own memory map line by line and returns the first mapped path below a
 * folder. MappedPath cuts the path out of a line, and IsInside compares it with the folder part by
 * part.
 */
#include "platform/files/MappedFiles.h"

#include <cerrno>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"

namespace pelmorant {
namespace {

// The path of one line of /proc/self/maps ("start-end perms offset dev inode   path"), or empty
// for anonymous memory.
std::string MappedPath(const std::string& line) {
  std::istringstream fields(line);
  std::string range, perms, offset, device, inode;
  fields >> range >> perms >> offset >> device >> inode;
  std::string path;
  std::getline(fields >> std::ws, path);
  constexpr std::string_view kDeleted = " (deleted)";
  // The kernel appends this mark once a mapped file was unlinked; the mapping lives on, so
  // "/opt/a/x.so (deleted)" still counts as /opt/a/x.so.
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  // Entries such as [heap] or [stack] name no file and come out empty too.
  return path.starts_with('/') ? path : std::string();
}

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  auto part = file.begin();
  for (const auto& segment : folder) {
    if (segment.empty()) continue;
    if (part == file.end() || *part != segment) return false;
    ++part;
  }
  // Something must remain after the folder's parts, so the folder itself does not count as inside.
  return part != file.end();
}

}  // namespace

std::optional<std::filesystem::path> FindFileMappedInside(const std::filesystem::path& folder) {
  std::error_code ignored;
  // The kernel lists mapped files by their resolved paths.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, ignored);
  const std::optional<std::string> maps = ReadFileIfExists("/proc/self/maps");
  if (!maps) throw PlatformError("open /proc/self/maps", ENOENT);
  std::istringstream lines(*maps);
  for (std::string line; std::getline(lines, line);) {
    const std::string path = MappedPath(line);
    if (!path.empty() && IsInside(path, resolved.empty() ? folder : resolved)) return std::filesystem::path(path);
  }
  return std::nullopt;
}

}  // namespace pelmorant
