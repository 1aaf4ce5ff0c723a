#pragma once

#include <filesystem>
#include <string_view>

namespace pelmorant {

// Appends `bytes` to the end of `path` in one open, write and close, creating the file with mode
// 0600 when it is missing, so that nothing stays buffered after the call. Throws PlatformError.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pelmorant
