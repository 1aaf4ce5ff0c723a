/*
 * Builds a camera-sized NV12 background from a picture file in one pass: decode, cut out the
 * centred 16:9 part, scale it to 1920x1080 BGRA, convert that to NV12. Load drives the helpers and
 * turns decoder and platform errors into a failed Result that names only the file, not its folder.
 * Other exceptions, such as running out of memory, still leave Load as exceptions.
 */
#include "engine/background/BackgroundImage.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/faces/PersonaImageFile.h"
#include "model/core/Rounding.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Frame.h"
#include "model/pictures/Resampler.h"
#include "platform/core/PlatformError.h"
#include "platform/picture/PictureError.h"

namespace pelmorant::BackgroundImage {
namespace {

// The centred part of a width x height picture with the frame's 16:9 shape.
PixelRect CentredFrameShape(std::int32_t width, std::int32_t height) {
  // The larger ratio wins, so the crop fits inside the picture on both axes and only one axis is
  // trimmed. For 4000x3000 the ratios are 0.48 and 0.36: the crop is 4000x2250 at (0, 375).
  const double factor = std::max(double{kNv12Width} / width, double{kNv12Height} / height);
  // The clamps keep rounding from giving an empty crop or one larger than the picture.
  const std::int32_t cropWidth = std::clamp(RoundHalfEvenToInt(kNv12Width / factor), 1, width);
  const std::int32_t cropHeight = std::clamp(RoundHalfEvenToInt(kNv12Height / factor), 1, height);
  return {(width - cropWidth) / 2, (height - cropHeight) / 2, cropWidth, cropHeight};
}

std::vector<std::uint8_t> BackgroundFrameOf(const DecodedPhoto& photo) {
  const PixelRect crop = CentredFrameShape(photo.Width, photo.Height);
  const std::size_t stride = std::size_t(photo.Width) * 4;
  // The crop is read in place: the source starts at its first pixel but keeps the whole picture's
  // stride. With 4000x3000 that is 375 rows of 16,000 bytes, so byte 6,000,000.
  const std::size_t start = std::size_t(crop.Y) * stride + std::size_t(crop.X) * 4;
  const ReadOnlyBgraImage source(std::span(photo.Pixels).subspan(start), crop.Width, crop.Height,
                                 static_cast<std::int32_t>(stride));
  std::vector<std::uint8_t> bgra(std::size_t{kNv12Width} * kNv12Height * 4);
  Resampler(crop.Width, crop.Height, kNv12Width, kNv12Height, ResizeFilter::Area)
      .Resize(source, BgraImage(bgra, kNv12Width, kNv12Height, kNv12Width * 4), {0, 0, kNv12Width, kNv12Height});
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  Nv12::FromBgra32Region(bgra, kNv12Width * 4, {0, 0, kNv12Width, kNv12Height}, frame);
  return frame;
}

Result<std::vector<std::uint8_t>> UnreadableBackground(const std::filesystem::path& path, int code, const char* message) {
  // The cast makes a negative code print as its 32-bit pattern: -1 gives 0xFFFFFFFF.
  return Result<std::vector<std::uint8_t>>::Fail(fmt::format("\"{}\" cannot be read as an image: 0x{:08X} {}",
                                                             path.filename().string(),
                                                             static_cast<std::uint32_t>(code), message));
}

}  // namespace

Result<std::vector<std::uint8_t>> Load(const std::filesystem::path& path) {
  std::error_code error;
  // With the error code passed, a failing check does not throw; it gives false and is reported as
  // not found.
  if (!std::filesystem::exists(path, error)) {
    return Result<std::vector<std::uint8_t>>::Fail("Background image not found: " + path.filename().string());
  }
  try {
    return Result<std::vector<std::uint8_t>>::Success(BackgroundFrameOf(PersonaImageFile::DecodePhoto(path)));
  } catch (const PictureError& failure) {
    return UnreadableBackground(path, failure.Code(), failure.what());
  } catch (const PlatformError& failure) {
    return UnreadableBackground(path, failure.Code(), failure.what());
  }
}

}  // namespace pelmorant::BackgroundImage
