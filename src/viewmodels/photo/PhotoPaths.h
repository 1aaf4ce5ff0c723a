#pragma once

#include <filesystem>

namespace pelmorant {

// The full form of a picture's path, the key under which the photo editor knows the file: made
// absolute and with "." and ".." resolved, links left as they are.
inline std::filesystem::path FullPhotoPath(const std::filesystem::path& path) {
  return std::filesystem::absolute(path).lexically_normal();
}

}  // namespace pelmorant
