#include "platform/system/SystemResources.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"
#include "platform/files/FreeSpace.h"

namespace pelmorant::SystemResources {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadSmallFile(const fs::path& path) {
  try {
    return ReadFileIfExists(path);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

// A limit file's number; none for "max", an empty or an unreadable file.
std::optional<std::int64_t> LimitIn(const fs::path& file) {
  const std::optional<std::string> text = ReadSmallFile(file);
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [next, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || value <= 0) return std::nullopt;
  return value;
}

// The lowest limit in `fileName` of `group` and every group above it, below `controllerRoot`.
std::optional<std::int64_t> LowestLimitAlong(const fs::path& controllerRoot, std::string_view group,
                                             const char* fileName) {
  std::optional<std::int64_t> lowest;
  fs::path relative = fs::path(group).relative_path().lexically_normal();
  while (true) {
    if (!relative.empty() && *relative.begin() == "..") return lowest;
    if (const std::optional<std::int64_t> limit = LimitIn(controllerRoot / relative / fileName)) {
      lowest = lowest ? std::min(*lowest, *limit) : *limit;
    }
    if (relative.empty() || relative == ".") return lowest;
    relative = relative.parent_path();
  }
}

bool NamesMemoryController(std::string_view controllers) {
  while (!controllers.empty()) {
    const auto comma = controllers.find(',');
    if (controllers.substr(0, comma) == "memory") return true;
    if (comma == std::string_view::npos) break;
    controllers.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::int64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) PlatformError::ThrowLast("sysconf");
  return static_cast<std::int64_t>(pages) * pageSize;
}

std::optional<std::int64_t> MemoryLimitBytes(const ControlGroupFiles& files) {
  const std::optional<std::string> groups = ReadSmallFile(files.ProcessGroups);
  if (!groups) return std::nullopt;
  std::optional<std::int64_t> lowest;
  const auto take = [&](std::optional<std::int64_t> limit) {
    if (limit) lowest = lowest ? std::min(*lowest, *limit) : *limit;
  };
  // Each line is "hierarchy-id:controllers:path"; version 2 has id 0 and no controllers.
  std::string_view rest = *groups;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = line.substr(second + 1);
    if (line.substr(0, first) == "0" && controllers.empty()) {
      take(LowestLimitAlong(files.Mount, group, "memory.max"));
      take(LowestLimitAlong(files.Mount / "unified", group, "memory.max"));
    } else if (NamesMemoryController(controllers)) {
      take(LowestLimitAlong(files.Mount / "memory", group, "memory.limit_in_bytes"));
    }
  }
  return lowest;
}

std::int64_t AvailableMemoryBytes(const ControlGroupFiles& files) {
  const std::int64_t physical = PhysicalMemoryBytes();
  const std::optional<std::int64_t> limit = MemoryLimitBytes(files);
  return limit ? std::min(physical, *limit) : physical;
}

std::optional<std::int64_t> FreeDiskBytes(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  fs::path existing = path;
  std::error_code error;
  while (!fs::exists(existing, error)) {
    if (error || !existing.has_relative_path()) return std::nullopt;
    existing = existing.parent_path();
  }
  if (error) return std::nullopt;
  const FreeSpaceReading reading = ReadFreeSpace(existing);
  if (reading.Error) return std::nullopt;
  return reading.FreeBytes;
}

}  // namespace pelmorant::SystemResources
