/*
 * Decodes the first frame of a GIF held in memory and leaves the records after it unread. giflib
 * pulls its input through ReadGifStillBytes, which copies from a GifStillSource that keeps the
 * read position. DecodeGif walks the records up to the first image, keeping the latest graphic
 * control block on the way, then reads the rows as colour indices and turns them into BGRA.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture/GifPalette.h"
#include "platform/picture/PictureError.h"
#include "platform/picture/StillDecoders.h"

namespace pelmorant {
namespace {

struct GifStillSource {
  std::span<const std::uint8_t> File;
  std::size_t At = 0;
};

int ReadGifStillBytes(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<GifStillSource*>(gif->UserData);
  // At never passes the file's size, so the subtraction cannot wrap. Near the end fewer bytes than
  // wanted are returned, which giflib takes as a failed read.
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(wanted), source->File.size() - source->At);
  std::memcpy(into, source->File.data() + source->At, count);
  source->At += count;
  return static_cast<int>(count);
}

struct GifStillCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

[[noreturn]] void ThrowGifStillError(const std::filesystem::path& path, int code) {
  const char* reason = GifErrorString(code);
  throw PictureError("Could not read the GIF picture " + path.string() + ": " +
                     (reason ? std::string(reason) : "error " + std::to_string(code)) + ".");
}

}  // namespace

StillPicture DecodeGif(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap) {
  // Declared before the handle so that it outlives it: giflib keeps this address as UserData and
  // reads through it.
  GifStillSource source{file};
  int error = 0;
  const std::unique_ptr<GifFileType, GifStillCloser> gif(DGifOpen(&source, ReadGifStillBytes, &error));
  if (!gif) ThrowGifStillError(path, error);
  const auto check = [&](int status) {
    if (status != GIF_OK) ThrowGifStillError(path, gif->Error);
  };
  GraphicsControlBlock control{};
  // Index 0 is a real colour, so the zero from control{} would make it transparent in a frame
  // without a control block.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    check(DGifGetRecordType(gif.get(), &record));
    if (record == TERMINATE_RECORD_TYPE) {
      throw PictureError("Could not read the GIF picture " + path.string() + ": it has no frames.");
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      check(DGifGetExtension(gif.get(), &function, &block));
      // giflib puts a block's length in block[0]; the data starts at block + 1.
      if (function == GRAPHICS_EXT_FUNC_CODE && block != nullptr)
        check(DGifExtensionToGCB(block[0], block + 1, &control));
      while (block != nullptr) check(DGifGetExtensionNext(gif.get(), &block));
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    check(DGifGetImageDesc(gif.get()));
    const GifImageDesc& desc = gif->Image;
    // Must come before the indices are allocated, since the frame's size is only what the file
    // claims.
    CheckPixelCap(path, desc.Width, desc.Height, pixelCap);
    if (desc.Width <= 0 || desc.Height <= 0) {
      throw PictureError("Could not read the GIF picture " + path.string() + ": its first frame is empty.");
    }
    const auto width = static_cast<std::size_t>(desc.Width);
    std::vector<GifByteType> indices(width * static_cast<std::size_t>(desc.Height));
    // An interlaced frame stores every 8th row from 0, every 8th from 4, every 4th from 2, then
    // every 2nd from 1.
    static constexpr int kGifPassStart[] = {0, 4, 2, 1};
    static constexpr int kGifPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int step = desc.Interlace ? kGifPassStep[pass] : 1;
      // Rows arrive in stored order and y puts each where it is shown. At height 10 the passes
      // fill rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; at height 4 or less the second pass
      // is empty.
      for (int y = desc.Interlace ? kGifPassStart[pass] : 0; y < desc.Height; y += step) {
        check(DGifGetLine(gif.get(), indices.data() + width * static_cast<std::size_t>(y), desc.Width));
      }
    }
    const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    StillPicture picture;
    picture.Width = desc.Width;
    picture.Height = desc.Height;
    picture.Bgra.resize(indices.size() * 4);
    GifIndicesToBgra(indices, colours, control.TransparentColor, picture.Bgra.data());
    return picture;
  }
}

}  // namespace pelmorant
