/*
 * Picks a decoder by the file's first bytes and brings the five formats to one result. Probe
 * sniffs a short head, then leaves GIF and WebP to their frame readers and reads the whole file
 * for the others. DecodeStill, DecodeStillBytes and DecodeJpegBytes all end in DecodeFirstFrame,
 * which sniffs, dispatches and completes the full size. CheckPixelCap stands outside the
 * PictureCodec namespace because the decoders of single formats call it too.
 */
#include "platform/picture/PictureCodec.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "platform/picture/GifFrames.h"
#include "platform/picture/PictureError.h"
#include "platform/picture/PictureFiles.h"
#include "platform/picture/StillDecoders.h"
#include "platform/picture/WebpFrames.h"

namespace pelmorant {

// One side is widened before the product, since 65536 x 65536 = 4294967296 does not fit 32 bits.
// Exactly pixelCap pixels still pass.
void CheckPixelCap(const std::filesystem::path& path, std::int32_t width, std::int32_t height, std::int64_t pixelCap) {
  if (std::int64_t{width} * height <= pixelCap) return;
  throw PictureError(fmt::format("Could not read the picture {}: it is {}x{} pixels, more than the {} pixels a "
                                 "picture may have.",
                                 path.string(), width, height, pixelCap),
                     EFBIG);
}

namespace PictureCodec {
namespace {

// Bytes too short for offset plus magic are no match and are not read past. The length comes from
// strlen, so a magic with a zero byte inside would be compared only up to it.
bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t offset, const char* magic) {
  const std::size_t length = std::strlen(magic);
  return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, magic, length) == 0;
}

// The format by the file's first bytes.
PictureFormat Sniff(std::span<const std::uint8_t> head, const std::filesystem::path& path) {
  if (StartsWith(head, 0, "\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
  if (StartsWith(head, 0, "\xff\xd8\xff")) return PictureFormat::Jpeg;
  if (StartsWith(head, 0, "GIF87a") || StartsWith(head, 0, "GIF89a")) return PictureFormat::Gif;
  // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so the two tags are compared
  // apart.
  if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WEBP")) return PictureFormat::Webp;
  if (StartsWith(head, 0, "BM")) return PictureFormat::Bmp;
  throw PictureError("Could not read the picture " + path.string() +
                     ": it is not a PNG, JPEG, GIF, WebP or BMP picture.");
}

// The furthest test in Sniff is WEBP, 4 bytes at offset 8, so it needs 12; a smaller head would
// make WebP files unrecognised.
constexpr std::size_t kSniffBytes = 12;

StillPicture DecodeFirstFrame(std::span<const std::uint8_t> file, const std::filesystem::path& path,
                              std::int64_t pixelCap, std::int32_t reduceToSide);

}  // namespace

PictureInfo Probe(const std::filesystem::path& path) {
  const auto head = PictureFiles::Read(path, kSniffBytes);
  const PictureFormat format = Sniff(head, path);
  switch (format) {
    case PictureFormat::Gif: {
      const auto layout = GifFrames::Probe(path);
      // DecodeStill returns a GIF's first frame at the frame's own size, so its Width and Height
      // can differ from the screen size given here.
      return {format, layout.ScreenWidth, layout.ScreenHeight, layout.FrameCount, layout.LargestFrameWidth,
              layout.LargestFrameHeight};
    }
    case PictureFormat::Webp: {
      const auto layout = WebpFrames::Probe(path);
      return {format, layout.Width, layout.Height, layout.FrameCount, layout.Width, layout.Height};
    }
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
    case PictureFormat::Bmp: {
      const auto file = PictureFiles::Read(path);
      const StillSize size = format == PictureFormat::Png    ? ProbePng(file, path)
                             : format == PictureFormat::Jpeg ? ProbeJpeg(file, path)
                                                             : ProbeBmp(file, path);
      return {format, size.Width, size.Height, 1, size.Width, size.Height};
    }
  }
  return {};
}

StillPicture DecodeStill(const std::filesystem::path& path, std::int64_t pixelCap, std::int32_t reduceToSide) {
  // What Read returns is a temporary that lives to the end of this statement, so the span made
  // from it holds through the decode.
  return DecodeFirstFrame(PictureFiles::Read(path), path, pixelCap, reduceToSide);
}

StillPicture DecodeStillBytes(std::span<const std::uint8_t> file, const std::filesystem::path& name,
                              std::int64_t pixelCap) {
  return DecodeFirstFrame(file, name, pixelCap, 0);
}

StillPicture DecodeJpegBytes(std::span<const std::uint8_t> file, const std::filesystem::path& name,
                             std::int64_t pixelCap) {
  if (!StartsWith(file, 0, "\xff\xd8\xff")) {
    throw PictureError("Could not read the picture " + name.string() + ": it is not a JPEG picture.");
  }
  return DecodeFirstFrame(file, name, pixelCap, 0);
}

namespace {

StillPicture DecodeFirstFrame(std::span<const std::uint8_t> file, const std::filesystem::path& path,
                              std::int64_t pixelCap, std::int32_t reduceToSide) {
  StillPicture picture;
  switch (Sniff(file, path)) {
    case PictureFormat::Png:
      picture = DecodePng(file, path, pixelCap);
      break;
    case PictureFormat::Jpeg:
      picture = DecodeJpeg(file, path, pixelCap, reduceToSide);
      break;
    case PictureFormat::Gif:
      picture = DecodeGif(file, path, pixelCap);
      break;
    case PictureFormat::Webp:
      picture = DecodeWebp(file, path, pixelCap);
      break;
    case PictureFormat::Bmp:
      picture = DecodeBmp(file, path, pixelCap);
      break;
  }
  // DecodeJpeg sets the full size itself, because it may reduce: a 4000x3000 picture with
  // reduceToSide 1000 is decoded at 2/8 as 1000x750 and keeps 4000x3000 here. A decoder that
  // leaves FullWidth at 0 has its decoded size taken as the full one.
  if (picture.FullWidth == 0) {
    picture.FullWidth = picture.Width;
    picture.FullHeight = picture.Height;
  }
  return picture;
}

}  // namespace

}  // namespace PictureCodec
}  // namespace pelmorant
