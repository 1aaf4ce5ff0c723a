#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "model/core/Result.h"

namespace pelmorant::BackgroundImage {

// The picture file as a 1920x1080 NV12 background (3,110,400 bytes): turned upright, its
// centred 16:9 part scaled to the frame by area averaging. Failures: "Background image not
// found: " + the file name; the name in double quotes + " cannot be read as an image: 0x" + the
// error's code as 8 hexadecimal digits + " " + the decoder's message.
Result<std::vector<std::uint8_t>> Load(const std::filesystem::path& path);

}  // namespace pelmorant::BackgroundImage
