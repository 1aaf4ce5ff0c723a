/*
 * Reads a BMP picture held in memory: its size straight from the header bytes, its pixels through
 * BmpImage. DecodeBmp runs ProbeBmp first, so that the size is known and held against the pixel
 * cap before any pixels are decoded, and passes that size to the decoder. A PlatformError from the
 * decoder is turned into a PictureError that names the file.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/BmpImage.h"
#include "platform/picture/PictureError.h"
#include "platform/picture/StillDecoders.h"

namespace pelmorant {
namespace {

// The lowest byte comes first: 0x80 0x02 gives 0x80 | 0x02 << 8 = 640. The caller must have
// checked that at + length lies within the span, and length may be at most 4.
std::uint32_t BmpLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

[[noreturn]] void ThrowUnreadableBmp(const std::filesystem::path& path, const std::string& reason) {
  throw PictureError("Could not read the BMP picture " + path.string() + ": " + reason + ".");
}

}  // namespace

StillSize ProbeBmp(std::span<const std::uint8_t> file, const std::filesystem::path& path) {
  // The file header (14 bytes), then the info header's size and the picture's size: 16-bit in
  // the old 12-byte header, 32-bit (a negative height for rows from the top) in the later ones.
  if (file.size() < 26) ThrowUnreadableBmp(path, "its header is cut short");
  const std::uint32_t infoSize = BmpLittleEndian(file, 14, 4);
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (infoSize == 12) {
    width = BmpLittleEndian(file, 18, 2);
    height = BmpLittleEndian(file, 20, 2);
  } else {
    width = static_cast<std::int32_t>(BmpLittleEndian(file, 18, 4));
    // llabs works in 64 bits, so a stored height of INT32_MIN becomes 2147483648 without overflow
    // and is then refused by the INT32_MAX check.
    height = std::llabs(static_cast<std::int32_t>(BmpLittleEndian(file, 22, 4)));
  }
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
    ThrowUnreadableBmp(path, "its size is invalid");
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

StillPicture DecodeBmp(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap) {
  const StillSize size = ProbeBmp(file, path);
  CheckPixelCap(path, size.Width, size.Height, pixelCap);
  StillPicture picture;
  picture.Width = size.Width;
  picture.Height = size.Height;
  try {
    BmpImage::Decode(file, size.Width, size.Height, picture.Bgra);
  } catch (const PlatformError& error) {
    ThrowUnreadableBmp(path, error.what());
  }
  return picture;
}

}  // namespace pelmorant
