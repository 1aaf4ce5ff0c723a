#include <jpeglib.h>
#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include "platform/picture/PictureError.h"
#include "platform/picture/StillDecoders.h"

namespace pelmorant {
namespace {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// reader with the library's message kept.
struct JpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
  char Message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  std::longjmp(errors->Return, 1);
}

// The file's EXIF orientation, 1 when it has none or an out-of-range value.
std::int32_t ExifOrientation(std::span<const std::uint8_t> file) {
  ExifData* exif = exif_data_new_from_data(file.data(), static_cast<unsigned>(file.size()));
  if (exif == nullptr) return 1;
  std::int32_t orientation = 1;
  if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION);
      entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1) {
    const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    if (value >= 1 && value <= 8) orientation = value;
  }
  exif_data_unref(exif);
  return orientation;
}

// Reads the header, and with `picture` the pixels as straight BGRA. No C++ object with a
// destructor may live in this function's frame across the library calls that can jump.
bool ReadJpeg(std::span<const std::uint8_t> file, StillSize& size, std::uint8_t* (*allocate)(void*, StillSize),
              void* context, JpegErrors& errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = OnJpegError;
  if (setjmp(errors.Return)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  size = {static_cast<std::int32_t>(info.image_width), static_cast<std::int32_t>(info.image_height)};
  if (allocate != nullptr) {
    std::uint8_t* pixels = allocate(context, size);
    if (pixels != nullptr) {
      info.out_color_space = JCS_EXT_BGRA;
      jpeg_start_decompress(&info);
      const std::size_t stride = static_cast<std::size_t>(size.Width) * 4;
      while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
      }
      jpeg_finish_decompress(&info);
    }
  }
  jpeg_destroy_decompress(&info);
  return true;
}

[[noreturn]] void ThrowUnreadable(const std::filesystem::path& path, const JpegErrors& errors) {
  throw PictureError("Could not read the JPEG picture " + path.string() + ": " + errors.Message + ".");
}

// Where DecodeJpeg's pixels go, decided once the header has given the size.
struct JpegTarget {
  std::int64_t PixelCap;
  StillPicture* Picture;
  bool OverCap = false;
};

std::uint8_t* AllocateTarget(void* context, StillSize size) {
  auto* target = static_cast<JpegTarget*>(context);
  if (std::int64_t{size.Width} * size.Height > target->PixelCap) {
    target->OverCap = true;
    return nullptr;
  }
  target->Picture->Bgra.resize(static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height) * 4);
  return target->Picture->Bgra.data();
}

}  // namespace

StillSize ProbeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path) {
  JpegErrors errors{};
  StillSize size;
  if (!ReadJpeg(file, size, nullptr, nullptr, errors)) ThrowUnreadable(path, errors);
  return size;
}

StillPicture DecodeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap) {
  JpegErrors errors{};
  StillPicture picture;
  JpegTarget target{pixelCap, &picture};
  StillSize size;
  if (!ReadJpeg(file, size, AllocateTarget, &target, errors)) ThrowUnreadable(path, errors);
  if (target.OverCap) CheckPixelCap(path, size.Width, size.Height, pixelCap);
  picture.Width = size.Width;
  picture.Height = size.Height;
  picture.Orientation = ExifOrientation(file);
  return picture;
}

}  // namespace pelmorant
