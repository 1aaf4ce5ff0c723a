#include <png.h>

#include <cstring>
#include <string>

#include "platform/picture/PictureError.h"
#include "platform/picture/StillDecoders.h"

namespace pelmorant {
namespace {

// libpng's simplified reader over the file's bytes; the image is freed on every path.
struct PngReader {
  png_image Image;

  PngReader(std::span<const std::uint8_t> file, const std::filesystem::path& path) {
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&Image, file.data(), file.size())) Fail(path);
  }
  ~PngReader() { png_image_free(&Image); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  [[noreturn]] void Fail(const std::filesystem::path& path) {
    const std::string reason = Image.message;
    png_image_free(&Image);
    throw PictureError("Could not read the PNG picture " + path.string() + ": " + reason + ".");
  }
};

}  // namespace

StillSize ProbePng(std::span<const std::uint8_t> file, const std::filesystem::path& path) {
  const PngReader reader(file, path);
  return {static_cast<std::int32_t>(reader.Image.width), static_cast<std::int32_t>(reader.Image.height)};
}

StillPicture DecodePng(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap) {
  PngReader reader(file, path);
  StillPicture picture;
  picture.Width = static_cast<std::int32_t>(reader.Image.width);
  picture.Height = static_cast<std::int32_t>(reader.Image.height);
  CheckPixelCap(path, picture.Width, picture.Height, pixelCap);
  // Straight BGRA in sRGB byte values, as the file's samples are (no gamma conversion).
  reader.Image.format = PNG_FORMAT_BGRA;
  picture.Bgra.resize(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4);
  if (!png_image_finish_read(&reader.Image, nullptr, picture.Bgra.data(), 0, nullptr)) reader.Fail(path);
  return picture;
}

}  // namespace pelmorant
