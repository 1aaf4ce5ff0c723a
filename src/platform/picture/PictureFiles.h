#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelmorant::PictureFiles {

// The whole file, or its first `limit` bytes (fewer when the file is shorter). Throws
// PlatformError when the file cannot be opened or read, PictureError when it is no regular file
// (a named pipe or a device is refused at once, never waited on).
std::vector<std::uint8_t> Read(const std::filesystem::path& path, std::size_t limit = SIZE_MAX);

}  // namespace pelmorant::PictureFiles
