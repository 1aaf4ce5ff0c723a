#pragma once

#include <filesystem>
#include <string_view>

namespace pelmorant {

// File steps of the camera installation. Failures throw PlatformError or
// std::filesystem::filesystem_error.

// Writes `text` as the whole file (UTF-8, no byte-order mark), creating its folder; never
// follows a symbolic link at the path.
void WriteInstalledText(const std::filesystem::path& path, std::string_view text,
                        std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);

}  // namespace pelmorant
