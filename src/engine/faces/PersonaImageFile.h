#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelmorant {

// A picture as straight BGRA (4 bytes a pixel: blue, green, red, alpha; rows without gaps,
// stride = width x 4).
struct DecodedPhoto {
  std::vector<std::uint8_t> Pixels;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// A picture as stored, with its EXIF orientation (1 upright .. 8), not yet applied.
struct DecodedImage {
  std::vector<std::uint8_t> Pixels;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Orientation = 1;
};

// Decodes picture files (PNG, JPEG, WebP, a GIF's first frame) for the camera engine, limited in
// size. Keeps no state; any thread.
namespace PersonaImageFile {

// The longer side of a decoded photo.
inline constexpr std::int32_t kMaxPhotoSide = 4096;
// Pictures of more pixels than this (256 Mi) are refused before any pixel is decoded, so that a
// crafted or huge file cannot exhaust memory.
inline constexpr std::int64_t kPixelLimit = std::int64_t{1} << 28;

// The photo upright, opaque (every alpha 255) and at most kMaxPhotoSide on its longer side.
// Decoding errors are passed on: PlatformError when the file cannot be read, PictureError when
// it is damaged, of no known format, or over kPixelLimit (its message names the file and size).
DecodedPhoto DecodePhoto(const std::filesystem::path& path);

// The picture scaled (area averaging) to fit within maxSide when it is larger, with its
// orientation read from the file; throws as DecodePhoto.
DecodedImage Decode(const std::filesystem::path& path, std::int32_t maxSide);

}  // namespace PersonaImageFile
}  // namespace pelmorant
