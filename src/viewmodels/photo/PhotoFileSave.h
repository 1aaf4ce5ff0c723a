#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace pelmorant {

// Whether anything (a file, a folder, even a link that leads nowhere) has the name.
bool PhotoNameTaken(const std::filesystem::path& path);

// The first of the path, then its stem followed by -2, -3 and on, that `taken` lets through.
std::filesystem::path FirstFreeNumbered(const std::filesystem::path& path,
                                        const std::function<bool(const std::filesystem::path&)>& taken);

// Writes `bytes` as a new picture file in `folder`, never over another file: into a hidden
// "." + GUID + ".part" file (created new, flushed to the disk), then moved to the name that
// `choose` gives, where `choose` is asked with a test of taken names; a name that is taken by the
// time of the move is counted taken and `choose` is asked again. The folder is made when missing
// and flushed after the move; on any failure the ".part" file is removed and the error thrown.
// Returns the final path.
std::filesystem::path SaveNewPhotoFile(
    const std::filesystem::path& folder, std::span<const std::uint8_t> bytes,
    const std::function<std::filesystem::path(const std::function<bool(const std::filesystem::path&)>& taken)>& choose);

}  // namespace pelmorant
