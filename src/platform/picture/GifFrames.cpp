/*
 * Reads GIF files through giflib in two ways. Probe walks the records and passes over the image
 * data still compressed, to gather sizes and the frame count; the constructor has DGifSlurp load
 * the frames, which Info and Decode then look up by index. Both ways begin with Open, and a failed
 * read leaves through Check as a PictureError.
 */
#include "platform/picture/GifFrames.h"

#include <fcntl.h>
#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/PlatformError.h"
#include "platform/picture/GifPalette.h"
#include "platform/picture/PictureError.h"

namespace pelmorant {
namespace {

// GifErrorString gives null for a code it does not know, so the number is shown instead.
[[noreturn]] void ThrowGifError(const std::filesystem::path& path, int code) {
  const char* reason = GifErrorString(code);
  throw PictureError("Could not read the GIF picture " + path.string() + ": " +
                     (reason ? std::string(reason) : "error " + std::to_string(code)) + ".");
}

// A failed close is dropped, since this also runs while an exception unwinds and must not throw.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Opens the file ourselves so that a missing or unreadable file is an OS error; giflib then
// owns the descriptor.
GifHandle Open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) PlatformError::ThrowLast("open " + path.string());
  int error = 0;
  GifFileType* gif = DGifOpenFileHandle(fd, &error);
  if (gif == nullptr) ThrowGifError(path, error);
  return GifHandle(gif);
}

void Check(int status, const GifHandle& gif, const std::filesystem::path& path) {
  if (status != GIF_OK) ThrowGifError(path, gif->Error);
}

// Reads past the data blocks of an image or extension without decoding them.
void SkipBlocks(GifByteType* block, const GifHandle& gif, const std::filesystem::path& path, bool code) {
  while (block != nullptr)
    Check(code ? DGifGetCodeNext(gif.get(), &block) : DGifGetExtensionNext(gif.get(), &block), gif, path);
}

// The frame's graphic control block, or the defaults (no delay, no disposal, no transparent
// colour) when it has none.
GraphicsControlBlock ControlOf(GifFileType* gif, std::int32_t index) {
  GraphicsControlBlock control{};
  // giflib fills in the defaults before it looks for a control block, among them
  // NO_TRANSPARENT_COLOR, so with a valid index the status needs no check.
  DGifSavedExtensionToGCB(gif, index, &control);
  return control;
}

}  // namespace

GifFrames::GifFrames(const std::filesystem::path& path) {
  auto gif = Open(path);
  Check(DGifSlurp(gif.get()), gif, path);
  // Released only after the slurp has succeeded: the destructor does not run when the constructor
  // throws, so until then the GifHandle must do the closing.
  gif_ = gif.release();
}

GifFrames::~GifFrames() { GifCloser{}(gif_); }

GifFrames::Layout GifFrames::Probe(const std::filesystem::path& path) {
  const auto gif = Open(path);
  Layout layout{gif->SWidth, gif->SHeight};
  // Ends only at the terminator record or by a throw, so a file cut off before its terminator is
  // an error and not a lower count.
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    Check(DGifGetRecordType(gif.get(), &record), gif, path);
    if (record == TERMINATE_RECORD_TYPE) return layout;
    GifByteType* block = nullptr;
    if (record == IMAGE_DESC_RECORD_TYPE) {
      Check(DGifGetImageDesc(gif.get()), gif, path);
      // The two maxima are kept apart and may come from different frames: 10x50 and 40x20 give
      // 40x50.
      layout.LargestFrameWidth = std::max<std::int32_t>(layout.LargestFrameWidth, gif->Image.Width);
      layout.LargestFrameHeight = std::max<std::int32_t>(layout.LargestFrameHeight, gif->Image.Height);
      int codeSize = 0;
      // This gives only the first compressed block; the others must be read past as well, because
      // the next record begins after the last of them.
      Check(DGifGetCode(gif.get(), &codeSize, &block), gif, path);
      SkipBlocks(block, gif, path, true);
      ++layout.FrameCount;
    } else if (record == EXTENSION_RECORD_TYPE) {
      int function = 0;
      Check(DGifGetExtension(gif.get(), &function, &block), gif, path);
      SkipBlocks(block, gif, path, false);
    }
  }
}

std::int32_t GifFrames::ScreenWidth() const { return gif_->SWidth; }
std::int32_t GifFrames::ScreenHeight() const { return gif_->SHeight; }
std::int32_t GifFrames::FrameCount() const { return gif_->ImageCount; }

GifFrames::Frame GifFrames::Info(std::int32_t index) const {
  if (index < 0 || index >= gif_->ImageCount) throw std::out_of_range("index");
  const auto& desc = gif_->SavedImages[index].ImageDesc;
  const auto control = ControlOf(gif_, index);
  // GIF delays count hundredths of a second: a DelayTime of 7 becomes 70 ms.
  return Frame{desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime * 10, control.DisposalMode};
}

void GifFrames::Decode(std::int32_t index, std::vector<std::uint8_t>& bgra) const {
  // Info also checks the index, and throws before SavedImages is touched below.
  const auto info = Info(index);
  const auto& image = gif_->SavedImages[index];
  // The frame's own colour table goes before the file's. With neither, colours is null and the
  // opaque pixels come out black.
  const ColorMapObject* colours = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif_->SColorMap;
  const auto control = ControlOf(gif_, index);
  const auto pixels = static_cast<std::size_t>(info.Width) * info.Height;
  bgra.resize(pixels * 4);
  GifIndicesToBgra({image.RasterBits, pixels}, colours, control.TransparentColor, bgra.data());
}

}  // namespace pelmorant
