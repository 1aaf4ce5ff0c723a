#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pelmorant {

// How the video editor stores and tests footage paths. A stored path is absolute and lexically
// normal, so two spellings of one place give the same bytes and "a.mp4" stays apart from "A.mp4".
namespace FootagePaths {

// The path made absolute (against the working folder) and lexically normal.
std::string Normal(std::string_view path);

// True when the path names a regular file, following links: the only files footage may be, so
// that no pipe or device is ever handed to a reader that would block on it.
bool IsRegularFile(std::string_view path);
bool IsFolder(std::string_view path);
// True when something is there (a link is followed).
bool Exists(std::string_view path);

// True when the normal path lies inside `folder`, as written or once links are resolved.
bool IsInside(std::string_view normalPath, const std::filesystem::path& folder);

}  // namespace FootagePaths

}  // namespace pelmorant
