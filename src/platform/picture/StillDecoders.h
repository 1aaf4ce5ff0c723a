#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/picture/PictureCodec.h"

namespace pelmorant {

// The still formats behind PictureCodec, each over the file's bytes; `path` names the picture in
// messages. Probes read only the headers; decoders refuse a picture over `pixelCap` pixels before
// they allocate its pixels. Both throw PictureError for damaged contents.
struct StillSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

StillSize ProbePng(std::span<const std::uint8_t> file, const std::filesystem::path& path);
// Also reads the EXIF orientation of an eXIf chunk and converts an iCCP colour profile to sRGB.
StillPicture DecodePng(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap);

StillSize ProbeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path);
// Also reads the EXIF orientation (1 when there is none or it is out of range) and converts an
// embedded RGB colour profile to sRGB; reduces by libjpeg's scaling as DecodeStill says.
StillPicture DecodeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap,
                        std::int32_t reduceToSide);

// The first frame only, at the frame's own size; later frames are not decoded.
StillPicture DecodeGif(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap);

// The first frame on the canvas, with the EXIF orientation and colour profile of its chunks.
StillPicture DecodeWebp(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap);

// BMP through FFmpeg's decoder; the size comes from the file's header.
StillSize ProbeBmp(std::span<const std::uint8_t> file, const std::filesystem::path& path);
StillPicture DecodeBmp(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap);

// Refuses a picture of more than `pixelCap` pixels (PictureError with code EFBIG).
void CheckPixelCap(const std::filesystem::path& path, std::int32_t width, std::int32_t height, std::int64_t pixelCap);

// The orientation (1..8) stored in EXIF data: a JPEG file, "Exif\0\0" and a TIFF block, or a
// bare TIFF block; 1 when there is none or it is out of range.
std::int32_t ExifOrientationOf(std::span<const std::uint8_t> exif);

}  // namespace pelmorant
