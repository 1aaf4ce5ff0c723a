#pragma once

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pelmorant::testing {

// Writes a PNG of straight BGRA pixels (rows without gaps) with libpng.
inline void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& bgra) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, bgra.data(), width * 4, nullptr)) {
    throw std::runtime_error("png_image_write_to_file failed");
  }
}

// Writes an Adam7-interlaced 8-bit RGBA PNG of straight BGRA pixels with libpng's full writer.
inline void WriteInterlacedPng(const std::filesystem::path& path, int width, int height,
                               const std::vector<std::uint8_t>& bgra) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("fopen failed");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y)
    rows.push_back(const_cast<png_bytep>(bgra.data() + std::size_t(y) * std::size_t(width) * 4));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Writes a JPEG of straight RGB pixels (3 bytes a pixel, rows without gaps) at quality 95, with
// an EXIF orientation and an embedded ICC colour profile when given.
inline void WriteJpegPixels(const std::filesystem::path& path, int width, int height,
                            const std::vector<std::uint8_t>& rgb,
                            std::optional<std::uint16_t> orientation = std::nullopt,
                            const std::vector<std::uint8_t>& icc = {}) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("fopen failed");
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (orientation) {
    // "Exif\0\0", a little-endian TIFF header and one IFD holding the orientation (tag 0x0112, SHORT).
    const std::uint8_t exif[] = {'E', 'x',  'i',  'f', 0,
                                 0,   'I',  'I',  42,  0,
                                 8,   0,    0,    0,   1,
                                 0,   0x12, 0x01, 3,   0,
                                 1,   0,    0,    0,   static_cast<std::uint8_t>(*orientation),
                                 0,   0,    0,    0,   0,
                                 0,   0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  }
  if (!icc.empty()) jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned>(icc.size()));
  while (info.next_scanline < info.image_height) {
    auto* pointer = const_cast<JSAMPROW>(rgb.data() + std::size_t(info.next_scanline) * std::size_t(width) * 3);
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// Writes a JPEG of one colour (red, green, blue) at quality 95, with an EXIF orientation when given.
inline void WriteJpeg(const std::filesystem::path& path, int width, int height, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue, std::optional<std::uint16_t> orientation = std::nullopt) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = red;
    rgb[i + 1] = green;
    rgb[i + 2] = blue;
  }
  WriteJpegPixels(path, width, height, rgb, orientation);
}

// `jpeg` (as WriteJpeg writes it) with its frame header claiming `width` x `height` pixels, a size
// its data does not hold.
inline std::vector<std::uint8_t> JpegClaiming(std::vector<std::uint8_t> jpeg, std::uint16_t width,
                                              std::uint16_t height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // After the marker: length (2 bytes), precision (1), height (2), width (2).
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

}  // namespace pelmorant::testing
