#pragma once

#include <filesystem>
#include <optional>

namespace pelmorant {

// A file inside `folder` (at any depth) that this process has mapped into its memory, such as a
// loaded shared library, or none. Deleting such a file would not unload it, and loading a new
// copy later would put a second one beside it. Reads /proc/self/maps; throws PlatformError when
// it cannot.
std::optional<std::filesystem::path> FindFileMappedInside(const std::filesystem::path& folder);

}  // namespace pelmorant
