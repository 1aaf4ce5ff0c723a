#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pelmorant {

// Where the kernel tells a process its control groups; tests point both into a temporary folder.
struct ControlGroupFiles {
  // The mounted control-group file system.
  std::filesystem::path Mount = "/sys/fs/cgroup";
  // The process's list of its groups.
  std::filesystem::path ProcessGroups = "/proc/self/cgroup";
};

// What this computer offers the program: memory and disk space.
namespace SystemResources {

// The machine's physical memory in bytes.
std::int64_t PhysicalMemoryBytes();

// The lowest memory limit set on the process's control group or a group above it (version 2
// "memory.max", version 1 "memory.limit_in_bytes" of the memory controller); none when no limit
// is set or none can be read.
std::optional<std::int64_t> MemoryLimitBytes(const ControlGroupFiles& files);

// The smaller of the physical memory and the control-group limit.
std::int64_t AvailableMemoryBytes(const ControlGroupFiles& files);

// The space an unprivileged user may still fill on the file system of `path`, or of its nearest
// existing parent when it does not exist yet; none when it cannot be read.
std::optional<std::int64_t> FreeDiskBytes(const std::filesystem::path& path);

}  // namespace SystemResources
}  // namespace pelmorant
