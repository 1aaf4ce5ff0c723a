#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pelmorant::PictureEncoders {

// Encoders of straight BGRA pixels (rows without gaps, `width` x `height` x 4 bytes) into the
// bytes of a whole picture file. Keep no state; any thread. Each throws std::runtime_error with
// the library's reason when it fails.

// PNG (libpng): 8-bit RGBA with the alpha as it stands, zlib level 6, 96 dots per inch.
std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height);

// JPEG (libjpeg-turbo) at `quality` (1..100), 4:2:0, 96 dots per inch; the alpha byte is dropped
// and the colour bytes are written as they stand.
std::vector<std::uint8_t> EncodeJpeg(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height,
                                     std::int32_t quality);

// WebP (libwebp): lossy at `quality` below 100; lossless at 100, with 75 as the effort.
std::vector<std::uint8_t> EncodeWebp(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height,
                                     std::int32_t quality);

}  // namespace pelmorant::PictureEncoders
