#pragma once

#include <sys/types.h>

#include <filesystem>

namespace pelmorant {

// Creates `folder` with mode 0700 unless it exists, then checks (without following a symbolic
// link) that it is a folder owned by `uid` with exactly that mode, so that another user can never
// plant it first in a shared place. Throws PlatformError when it cannot be made or is not safe.
void EnsurePrivateFolder(const std::filesystem::path& folder, uid_t uid);

// The same for the user running this process.
void EnsurePrivateFolder(const std::filesystem::path& folder);

}  // namespace pelmorant
