#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace pelmorant {

enum class PictureFormat { Png, Jpeg, Gif, Webp, Bmp };

// What a picture file holds, read from its headers without decoding any pixels.
struct PictureInfo {
  PictureFormat Format = PictureFormat::Png;
  // The picture's size: a GIF's logical screen, a WebP's canvas.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t FrameCount = 1;
  // The widest and the highest frame (the picture's size for formats whose frames fill it).
  std::int32_t LargestFrameWidth = 0;
  std::int32_t LargestFrameHeight = 0;
};

// One picture decoded whole: straight BGRA (4 bytes a pixel: blue, green, red, alpha; rows
// without gaps) in sRGB, and the EXIF orientation stored with it (1 upright .. 8; not applied).
struct StillPicture {
  std::vector<std::uint8_t> Bgra;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Orientation = 1;
  // The picture's stored size: larger than Width x Height when the decoder reduced it.
  std::int32_t FullWidth = 0;
  std::int32_t FullHeight = 0;
};

// The picture codec layer's entry: PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib), WebP
// (libwebp) and BMP (FFmpeg's decoder), told apart by their first bytes, never by the file's
// name. Orientations come from EXIF data (libexif), colour profiles are converted to sRGB (lcms2). Animated GIF and
// WebP frames come from GifFrames and WebpFrames. Keeps no state; any thread.
namespace PictureCodec {

// Pictures larger than this many pixels are refused before their pixels are decoded, so that a
// small file cannot claim gigabytes (64 Mi pixels: 256 MiB of BGRA).
inline constexpr std::int64_t kPixelCap = std::int64_t{64} * 1024 * 1024;

// Throws PlatformError when the file cannot be read, PictureError when it is no regular file,
// no picture of the five formats, or its headers are damaged.
PictureInfo Probe(const std::filesystem::path& path);

// The first frame. Throws as Probe, and PictureError (code EFBIG) for a picture of more than
// `pixelCap` pixels. With `reduceToSide`, a JPEG picture whose longer side exceeds it is
// decoded at the smallest of libjpeg's reductions (1/8 .. 7/8) that keeps its longer side at
// least that long, for the caller to scale down the rest of the way; other formats decode whole.
// A picture with an embedded RGB colour profile is converted to sRGB. A GIF gives its first
// frame at the frame's size, a WebP its first frame on the canvas.
StillPicture DecodeStill(const std::filesystem::path& path, std::int64_t pixelCap = kPixelCap,
                         std::int32_t reduceToSide = 0);

// The first frame of the picture file held in `file`, as DecodeStill; `name` names it in
// messages. Throws PictureError as DecodeStill.
StillPicture DecodeStillBytes(std::span<const std::uint8_t> file, const std::filesystem::path& name,
                              std::int64_t pixelCap = kPixelCap);

// A JPEG picture held in `file`, as DecodeStillBytes, for bytes from outside whose sender sends
// only JPEG: any other contents are refused (PictureError) before a decoder sees them.
StillPicture DecodeJpegBytes(std::span<const std::uint8_t> file, const std::filesystem::path& name,
                             std::int64_t pixelCap = kPixelCap);

}  // namespace PictureCodec
}  // namespace pelmorant
