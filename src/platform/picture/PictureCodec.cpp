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

void CheckPixelCap(const std::filesystem::path& path, std::int32_t width, std::int32_t height, std::int64_t pixelCap) {
  if (std::int64_t{width} * height <= pixelCap) return;
  throw PictureError(fmt::format("Could not read the picture {}: it is {}x{} pixels, more than the {} pixels a "
                                 "picture may have.",
                                 path.string(), width, height, pixelCap),
                     EFBIG);
}

namespace PictureCodec {
namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t offset, const char* magic) {
  const std::size_t length = std::strlen(magic);
  return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, magic, length) == 0;
}

// The format by the file's first bytes.
PictureFormat Sniff(std::span<const std::uint8_t> head, const std::filesystem::path& path) {
  if (StartsWith(head, 0, "\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
  if (StartsWith(head, 0, "\xff\xd8\xff")) return PictureFormat::Jpeg;
  if (StartsWith(head, 0, "GIF87a") || StartsWith(head, 0, "GIF89a")) return PictureFormat::Gif;
  if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WEBP")) return PictureFormat::Webp;
  throw PictureError("Could not read the picture " + path.string() + ": it is not a PNG, JPEG, GIF or WebP picture.");
}

constexpr std::size_t kSniffBytes = 12;

StillPicture DecodeFirstFrame(const std::filesystem::path& path, std::int64_t pixelCap, std::int32_t reduceToSide);

}  // namespace

PictureInfo Probe(const std::filesystem::path& path) {
  const auto head = PictureFiles::Read(path, kSniffBytes);
  const PictureFormat format = Sniff(head, path);
  switch (format) {
    case PictureFormat::Gif: {
      const auto layout = GifFrames::Probe(path);
      return {format, layout.ScreenWidth, layout.ScreenHeight, layout.FrameCount, layout.LargestFrameWidth,
              layout.LargestFrameHeight};
    }
    case PictureFormat::Webp: {
      const auto layout = WebpFrames::Probe(path);
      return {format, layout.Width, layout.Height, layout.FrameCount, layout.Width, layout.Height};
    }
    case PictureFormat::Png:
    case PictureFormat::Jpeg: {
      const auto file = PictureFiles::Read(path);
      const StillSize size = format == PictureFormat::Png ? ProbePng(file, path) : ProbeJpeg(file, path);
      return {format, size.Width, size.Height, 1, size.Width, size.Height};
    }
  }
  return {};
}

StillPicture DecodeStill(const std::filesystem::path& path, std::int64_t pixelCap, std::int32_t reduceToSide) {
  StillPicture picture = DecodeFirstFrame(path, pixelCap, reduceToSide);
  if (picture.FullWidth == 0) {
    picture.FullWidth = picture.Width;
    picture.FullHeight = picture.Height;
  }
  return picture;
}

namespace {

StillPicture DecodeFirstFrame(const std::filesystem::path& path, std::int64_t pixelCap, std::int32_t reduceToSide) {
  const auto head = PictureFiles::Read(path, kSniffBytes);
  switch (Sniff(head, path)) {
    case PictureFormat::Png:
      return DecodePng(PictureFiles::Read(path), path, pixelCap);
    case PictureFormat::Jpeg:
      return DecodeJpeg(PictureFiles::Read(path), path, pixelCap, reduceToSide);
    case PictureFormat::Gif: {
      const auto layout = GifFrames::Probe(path);
      CheckPixelCap(path, layout.LargestFrameWidth, layout.LargestFrameHeight, pixelCap);
      const GifFrames gif(path);
      if (gif.FrameCount() < 1) throw PictureError("Could not read the GIF picture " + path.string() + ": it has no frames.");
      StillPicture picture;
      const auto info = gif.Info(0);
      picture.Width = info.Width;
      picture.Height = info.Height;
      gif.Decode(0, picture.Bgra);
      return picture;
    }
    case PictureFormat::Webp: {
      const auto layout = WebpFrames::Probe(path);
      CheckPixelCap(path, layout.Width, layout.Height, pixelCap);
      WebpFrames webp(path);
      std::span<const std::uint8_t> bgra;
      std::int32_t delay = 0;
      if (!webp.Next(bgra, delay)) throw PictureError("Could not read the WebP picture " + path.string() + ": it has no frames.");
      return StillPicture{{bgra.begin(), bgra.end()}, webp.Width(), webp.Height(), 1};
    }
  }
  return {};
}

}  // namespace

}  // namespace PictureCodec
}  // namespace pelmorant
