/*
 * Converts between picture files and upright PhotoPixels. Both Decode forms and DecodeAtHeight
 * pass through UprightPixels, which checks the byte count and applies the EXIF orientation, so
 * later steps can rely on upright sizes. Encode picks the encoder for a format after clamping the
 * quality. No state is kept between calls.
 */
#include "engine/photo/PhotoCodec.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/core/InvalidDataError.h"
#include "model/persona/ExifOrientation.h"
#include "model/pictures/Resampler.h"
#include "platform/picture/PictureCodec.h"
#include "platform/picture/PictureEncoders.h"

namespace pelmorant::PhotoCodec {
namespace {

// The decoded picture turned upright, over its own byte array; the byte count is checked first.
PhotoPixels UprightPixels(StillPicture still) {
  // Counted in 64 bits, since a 40000 x 40000 picture needs 6,400,000,000 bytes, more than 32 bits
  // can hold.
  const std::uint64_t expected =
      std::uint64_t{4} * static_cast<std::uint64_t>(still.Width) * static_cast<std::uint64_t>(still.Height);
  if (still.Bgra.size() != expected) {
    throw InvalidDataError(fmt::format("The decoder returned {} bytes for a {} x {} picture.", still.Bgra.size(),
                                       still.Width, still.Height));
  }
  // Orientation 1 is already upright, and values outside 1 to 8 are treated the same; the bytes
  // are then moved, not copied.
  if (still.Orientation <= 1 || still.Orientation > 8)
    return PhotoPixels(std::move(still.Bgra), still.Width, still.Height);
  const auto [width, height] = ExifOrientation::DisplaySize(still.Width, still.Height, still.Orientation);
  PhotoPixels::Bytes upright(still.Bgra.size());
  ExifOrientation::Apply(ReadOnlyBgraImage(still.Bgra, still.Width, still.Height, still.Width * 4), still.Orientation,
                         BgraImage(upright, width, height, width * 4));
  return PhotoPixels(std::move(upright), width, height);
}

}  // namespace

PhotoPixels Decode(const std::filesystem::path& path) { return UprightPixels(PictureCodec::DecodeStill(path)); }

PhotoPixels Decode(std::span<const std::uint8_t> file, std::string_view name) {
  return UprightPixels(PictureCodec::DecodeStillBytes(file, std::filesystem::path(name)));
}

StillPicture DecodeStill(const std::filesystem::path& path, std::int64_t pixelCap, std::int32_t reduceToSide) {
  return PictureCodec::DecodeStill(path, pixelCap, reduceToSide);
}

PhotoPixels DecodeAtHeight(const std::filesystem::path& path, std::int32_t height, const StillDecoder& decode) {
  const PictureInfo info = PictureCodec::Probe(path);
  // The side passed on is the longer one. For 4000 x 3000 and a height of 600 it is 600 * 4000 /
  // 3000 = 800, which leaves the shorter side 600; a shorter side of 600 or less passes 0.
  const std::int32_t shorter = std::min(info.Width, info.Height), longer = std::max(info.Width, info.Height);
  // Either side may end up as the upright height, so the shorter one keeps at least `height`.
  const std::int32_t side =
      shorter > height ? static_cast<std::int32_t>(std::ceil(static_cast<double>(height) * longer / shorter)) : 0;
  PhotoPixels upright = UprightPixels(decode(path, PictureCodec::kPixelCap, side));
  // Smaller pictures are returned as they are, never enlarged.
  if (upright.Height() <= height) return upright;
  // 1000 x 750 at height 600 gives a width of 800. A 1 x 5000 strip would round to 0, so the width
  // is held at 1 or more.
  const auto width = std::max<std::int32_t>(
      1, static_cast<std::int32_t>(std::nearbyint(static_cast<double>(upright.Width()) * height / upright.Height())));
  PhotoPixels::Bytes small(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  Resampler(upright.Width(), upright.Height(), width, height, ResizeFilter::Area, ResizeAlpha::Filtered)
      .Resize(ReadOnlyBgraImage(*upright.Bgra(), upright.Width(), upright.Height(), upright.Width() * 4),
              BgraImage(small, width, height, width * 4), PixelRect{0, 0, width, height});
  return PhotoPixels(std::move(small), width, height);
}

std::int32_t ClampQuality(std::int32_t quality) { return std::clamp(quality, 1, 100); }

std::vector<std::uint8_t> Encode(const PhotoPixels& pixels, PhotoFormat format, std::int32_t quality) {
  quality = ClampQuality(quality);
  switch (format) {
    case PhotoFormat::Webp:
      return EncodeWebp(pixels, quality);
    case PhotoFormat::Jpeg:
      return PictureEncoders::EncodeJpeg(*pixels.Bgra(), pixels.Width(), pixels.Height(), quality);
    case PhotoFormat::Png:
      break;
  }
  return PictureEncoders::EncodePng(*pixels.Bgra(), pixels.Width(), pixels.Height());
}

// The quality goes on as given; the clamping happens in Encode.
std::vector<std::uint8_t> EncodeWebp(const PhotoPixels& pixels, std::int32_t quality) {
  return PictureEncoders::EncodeWebp(*pixels.Bgra(), pixels.Width(), pixels.Height(), quality);
}

}  // namespace pelmorant::PhotoCodec
