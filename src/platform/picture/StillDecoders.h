#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/picture/PictureCodec.h"

namespace pelmorant {

// The still formats behind PictureCodec, each over the file's bytes. Probes read only the
// headers; decoders refuse a picture over `pixelCap` pixels before they decode it. Both throw
// PictureError for damaged contents.
struct StillSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

StillSize ProbePng(std::span<const std::uint8_t> file, const std::filesystem::path& path);
StillPicture DecodePng(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap);

StillSize ProbeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path);
// Also reads the EXIF orientation (1 when there is none or it is out of range) and converts an
// embedded RGB colour profile to sRGB; reduces by libjpeg's scaling as DecodeStill says.
StillPicture DecodeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap,
                        std::int32_t reduceToSide);

// Refuses a picture of more than `pixelCap` pixels (PictureError with code EFBIG).
void CheckPixelCap(const std::filesystem::path& path, std::int32_t width, std::int32_t height, std::int64_t pixelCap);

}  // namespace pelmorant
