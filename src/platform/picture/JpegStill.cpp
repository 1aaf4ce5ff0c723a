#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/picture/ColourProfile.h"
#include "platform/picture/JpegErrors.h"
#include "platform/picture/PictureError.h"
#include "platform/picture/StillDecoders.h"

namespace pelmorant {
namespace {

// Warnings are counted and kept quiet, except a file that ends before its picture does: libjpeg
// would fill the rest with grey, so it is refused as damaged.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  if (info->err->msg_code == JWRN_JPEG_EOF) OnJpegError(info);
  ++info->err->num_warnings;
}

// The smallest of libjpeg's reductions n/8 whose longer side is still at least `side`; 8 (none)
// when the picture is not longer than that or no side is asked for.
unsigned JpegReduction(std::int32_t width, std::int32_t height, std::int32_t side) {
  const std::int64_t longer = std::max(width, height);
  if (side <= 0 || longer <= side) return 8;
  for (unsigned n = 1; n < 8; ++n) {
    if ((longer * n + 7) / 8 >= side) return n;
  }
  return 8;
}

// What DecodeJpeg asks of the reader, and what it finds before the pixels.
struct JpegTarget {
  std::int64_t PixelCap;
  std::int32_t ReduceToSide;
  StillPicture* Picture;
  bool OverCap = false;
  // The embedded colour profile, allocated by libjpeg with malloc.
  JOCTET* Icc = nullptr;
  unsigned IccLength = 0;
  // CMYK pixels were read into the picture's bytes; Adobe's files store them inverted.
  bool Cmyk = false;
  bool AdobeInverted = false;
};

// Turns CMYK pixels into opaque BGRA in place, without a colour profile: each colour is its
// ink's complement darkened by the black ink.
void CmykToBgra(std::span<std::uint8_t> pixels, bool adobeInverted) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    int c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
    if (!adobeInverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    pixels[i] = static_cast<std::uint8_t>((y * k + 127) / 255);
    pixels[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    pixels[i + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    pixels[i + 3] = 255;
  }
}

// Sizes the picture for the decoded size; false when the full size is over the cap.
bool PrepareJpegTarget(JpegTarget& target, StillSize full, StillSize decoded) {
  if (std::int64_t{full.Width} * full.Height > target.PixelCap) {
    target.OverCap = true;
    return false;
  }
  target.Picture->FullWidth = full.Width;
  target.Picture->FullHeight = full.Height;
  target.Picture->Width = decoded.Width;
  target.Picture->Height = decoded.Height;
  target.Picture->Bgra.resize(static_cast<std::size_t>(decoded.Width) * static_cast<std::size_t>(decoded.Height) * 4);
  return true;
}

// Reads the header, and with a target the pixels as straight BGRA. No C++ object with a
// destructor may live in this function's frame across the library calls that can jump.
bool ReadJpeg(std::span<const std::uint8_t> file, StillSize& size, JpegTarget* target, JpegErrors& errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = OnJpegError;
  errors.Manager.emit_message = OnJpegMessage;
  if (setjmp(errors.Return)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  if (target != nullptr) jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  size = {static_cast<std::int32_t>(info.image_width), static_cast<std::int32_t>(info.image_height)};
  if (target != nullptr) {
    info.scale_num = JpegReduction(size.Width, size.Height, target->ReduceToSide);
    info.scale_denom = 8;
    target->Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    target->AdobeInverted = info.saw_Adobe_marker;
    info.out_color_space = target->Cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&info);
    const StillSize decoded{static_cast<std::int32_t>(info.output_width), static_cast<std::int32_t>(info.output_height)};
    if (PrepareJpegTarget(*target, size, decoded)) {
      if (!jpeg_read_icc_profile(&info, &target->Icc, &target->IccLength)) target->Icc = nullptr;
      std::uint8_t* pixels = target->Picture->Bgra.data();
      jpeg_start_decompress(&info);
      const std::size_t stride = static_cast<std::size_t>(decoded.Width) * 4;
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

[[noreturn]] void ThrowUnreadableJpeg(const std::filesystem::path& path, const JpegErrors& errors) {
  throw PictureError("Could not read the JPEG picture " + path.string() + ": " + errors.Message + ".");
}

}  // namespace

StillSize ProbeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path) {
  JpegErrors errors{};
  StillSize size;
  if (!ReadJpeg(file, size, nullptr, errors)) ThrowUnreadableJpeg(path, errors);
  return size;
}

StillPicture DecodeJpeg(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap,
                        std::int32_t reduceToSide) {
  JpegErrors errors{};
  StillPicture picture;
  JpegTarget target{pixelCap, reduceToSide, &picture};
  StillSize size;
  const bool read = ReadJpeg(file, size, &target, errors);
  const std::unique_ptr<JOCTET, decltype(&std::free)> icc(target.Icc, &std::free);
  if (!read) ThrowUnreadableJpeg(path, errors);
  if (target.OverCap) CheckPixelCap(path, size.Width, size.Height, pixelCap);
  if (target.Cmyk) CmykToBgra(picture.Bgra, target.AdobeInverted);
  if (icc) ColourProfile::ToSrgb({icc.get(), target.IccLength}, picture.Bgra);
  picture.Orientation = ExifOrientationOf(file);
  return picture;
}

}  // namespace pelmorant
