#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/picture/ColourProfile.h"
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

// The chunks the simplified reader does not hand out: the colour profile and the EXIF block.
struct PngExtraChunks {
  std::span<const std::uint8_t> CompressedIcc;
  std::span<const std::uint8_t> Exif;
};

std::uint32_t PngChunkLength(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// Walks the chunk headers; a damaged chunk list ends the walk (the pixels' reader judges it).
PngExtraChunks FindPngExtraChunks(std::span<const std::uint8_t> file) {
  PngExtraChunks found;
  std::size_t at = 8;
  while (at <= file.size() && file.size() - at >= 12) {
    const std::size_t length = PngChunkLength(file.data() + at);
    if (length > file.size() - at - 12) break;
    const auto data = file.subspan(at + 8, length);
    if (std::memcmp(file.data() + at + 4, "iCCP", 4) == 0) {
      // A profile name of 1 to 79 bytes, its terminating zero and the compression method.
      const auto* end =
          static_cast<const std::uint8_t*>(std::memchr(data.data(), 0, std::min<std::size_t>(data.size(), 80)));
      if (end != nullptr && static_cast<std::size_t>(end - data.data()) + 2 <= data.size()) {
        found.CompressedIcc = data.subspan(static_cast<std::size_t>(end - data.data()) + 2);
      }
    } else if (std::memcmp(file.data() + at + 4, "eXIf", 4) == 0) {
      found.Exif = data;
    } else if (std::memcmp(file.data() + at + 4, "IEND", 4) == 0) {
      break;
    }
    at += length + 12;
  }
  return found;
}

// The inflated profile, or nothing when it is damaged or larger than any real profile.
std::vector<std::uint8_t> InflatePngProfile(std::span<const std::uint8_t> compressed) {
  constexpr std::size_t kLargestProfile = std::size_t{16} << 20;
  std::vector<std::uint8_t> profile;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK && profile.size() < kLargestProfile) {
    const std::size_t filled = profile.size();
    profile.resize(filled + 65536);
    stream.next_out = profile.data() + filled;
    stream.avail_out = 65536;
    status = inflate(&stream, Z_NO_FLUSH);
    profile.resize(filled + 65536 - stream.avail_out);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END ? profile : std::vector<std::uint8_t>{};
}

}  // namespace

StillSize ProbePng(std::span<const std::uint8_t> file, const std::filesystem::path& path) {
  const PngReader reader(file, path);
  return {static_cast<std::int32_t>(reader.Image.width), static_cast<std::int32_t>(reader.Image.height)};
}

StillPicture DecodePng(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap) {
  PngReader reader(file, path);
  StillPicture picture;
  CheckPixelCap(path, static_cast<std::int32_t>(std::min<png_uint_32>(reader.Image.width, INT32_MAX)),
                static_cast<std::int32_t>(std::min<png_uint_32>(reader.Image.height, INT32_MAX)), pixelCap);
  picture.Width = static_cast<std::int32_t>(reader.Image.width);
  picture.Height = static_cast<std::int32_t>(reader.Image.height);
  // Straight BGRA in sRGB byte values, as the file's samples are; 16-bit samples without a
  // gamma chunk are sRGB too, as every other reader takes them.
  reader.Image.format = PNG_FORMAT_BGRA;
  reader.Image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  picture.Bgra.resize(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4);
  if (!png_image_finish_read(&reader.Image, nullptr, picture.Bgra.data(), 0, nullptr)) reader.Fail(path);
  const PngExtraChunks extra = FindPngExtraChunks(file);
  if (!extra.CompressedIcc.empty()) {
    const auto profile = InflatePngProfile(extra.CompressedIcc);
    if (!profile.empty()) ColourProfile::ToSrgb(profile, picture.Bgra);
  }
  if (!extra.Exif.empty()) picture.Orientation = ExifOrientationOf(extra.Exif);
  return picture;
}

}  // namespace pelmorant
