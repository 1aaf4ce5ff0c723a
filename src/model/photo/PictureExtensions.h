#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace pelmorant {

// The kinds of picture file the photo editor opens, by extension.
inline constexpr std::array<std::string_view, 6> PictureExtensions = {".png", ".jpg", ".jpeg", ".webp", ".bmp", ".gif"};

// True when the path's extension is one of PictureExtensions, compared ignoring case.
bool CanOpen(const std::filesystem::path& path);

}  // namespace pelmorant
