#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmorant {

// The free space of the file system that holds a folder.
struct FreeSpaceReading {
  // Absent on success; else why it could not be read.
  std::optional<std::string> Error;
  // The mount point that holds the folder, as the user knows the volume.
  std::string Volume;
  // Bytes available to the calling user (f_bavail x f_frsize), at most the largest 64-bit value.
  std::int64_t FreeBytes = 0;
};

// Reads the free space of the volume of `folder` with statvfs; the volume's name is the deepest
// mount point (from /proc/self/mountinfo) that holds the folder, else "/".
FreeSpaceReading ReadFreeSpace(const std::filesystem::path& folder);

}  // namespace pelmorant
