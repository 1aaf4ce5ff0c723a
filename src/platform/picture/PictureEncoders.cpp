#include "platform/picture/PictureEncoders.h"

#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/picture/JpegErrors.h"

namespace pelmorant::PictureEncoders {
namespace {

// 96 dots per inch in the pixels per metre that PNG stores.
constexpr png_uint_32 kPngPixelsPerMetreAt96Dpi = 3780;
constexpr int kPngZlibLevel = 6;
constexpr int kWebpLosslessEffort = 75;

struct PngWriteTarget {
  std::vector<std::uint8_t> Bytes;
  std::string Error;
};

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<PngWriteTarget*>(png_get_io_ptr(png));
  try {
    target->Bytes.insert(target->Bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void OnPngWriteError(png_structp png, png_const_charp message) {
  static_cast<PngWriteTarget*>(png_get_error_ptr(png))->Error = message;
  png_longjmp(png, 1);
}

void OnPngWriteWarning(png_structp, png_const_charp) {}

// No C++ object with a destructor may live in this frame across the calls that can jump.
bool WritePngRows(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height, PngWriteTarget& target) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, OnPngWriteError, OnPngWriteWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &target, AppendPngBytes, nullptr);
  png_set_compression_level(png, kPngZlibLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, kPngPixelsPerMetreAt96Dpi, kPngPixelsPerMetreAt96Dpi, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  png_set_bgr(png);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::int32_t y = 0; y < height; ++y) {
    png_write_row(png, bgra.data() + stride * static_cast<std::size_t>(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// No C++ object with a destructor may live in this frame across the calls that can jump.
// `rows` point at the picture's rows, all handed over in one call so that the compressor takes
// them a row group at a time.
bool WriteJpegRows(std::span<const JSAMPROW> rows, std::int32_t width, std::int32_t height, std::int32_t quality,
                   unsigned char** buffer, unsigned long* size, JpegErrors& errors) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = OnJpegError;
  if (setjmp(errors.Return)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);  // YCbCr with the chroma halved both ways (4:2:0)
  jpeg_set_quality(&info, quality, TRUE);
  info.density_unit = 1;  // dots per inch
  info.X_density = 96;
  info.Y_density = 96;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    jpeg_write_scanlines(&info, const_cast<JSAMPARRAY>(rows.data()) + info.next_scanline,
                         info.image_height - info.next_scanline);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

struct WebpPictureFreer {
  void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct WebpWriterClearer {
  void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};

}  // namespace

std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height) {
  PngWriteTarget target;
  if (!WritePngRows(bgra, width, height, target)) {
    throw std::runtime_error(
        "Could not write the PNG picture: " + (target.Error.empty() ? "out of memory" : target.Error) + ".");
  }
  return std::move(target.Bytes);
}

std::vector<std::uint8_t> EncodeJpeg(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height,
                                     std::int32_t quality) {
  JpegErrors errors{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(std::max(height, 0)));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<JSAMPROW>(bgra.data() + stride * y);
  const bool written = WriteJpegRows(rows, width, height, quality, &buffer, &size, errors);
  const std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
  if (!written) throw std::runtime_error(std::string("Could not write the JPEG picture: ") + errors.Message + ".");
  return {buffer, buffer + size};
}

std::vector<std::uint8_t> EncodeWebp(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height,
                                     std::int32_t quality) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    throw std::runtime_error("The WebP encoder failed to take the picture.");
  }
  const std::unique_ptr<WebPPicture, WebpPictureFreer> pictureFreer(&picture);
  if (quality >= 100) {
    config.lossless = 1;
    config.quality = kWebpLosslessEffort;
  } else {
    config.quality = static_cast<float>(quality);
  }
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  // The row length in bytes, which must fit the library's int.
  if (width < 0 || width > std::numeric_limits<int>::max() / 4 ||
      !WebPPictureImportBGRA(&picture, bgra.data(), width * 4)) {
    throw std::runtime_error("The WebP encoder failed to take the picture.");
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  const std::unique_ptr<WebPMemoryWriter, WebpWriterClearer> writerClearer(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) throw std::runtime_error("The WebP encoder failed to write the WebP.");
  return {writer.mem, writer.mem + writer.size};
}

}  // namespace pelmorant::PictureEncoders
