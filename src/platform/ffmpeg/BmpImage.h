#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pelmorant::BmpImage {

// Decodes a whole BMP file with FFmpeg's BMP decoder into `bgra`: straight BGRA, rows from the
// top without gaps, `width` x `height` as the caller read them from the file's header (and
// checked against its limit before this allocates). Throws PlatformError naming the FFmpeg call
// that failed, with FFmpeg's reason.
void Decode(std::span<const std::uint8_t> file, std::int32_t width, std::int32_t height,
            std::vector<std::uint8_t>& bgra);

}  // namespace pelmorant::BmpImage
