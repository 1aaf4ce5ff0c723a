#include "engine/photo/PhotoImagingService.h"

#include <algorithm>
#include <memory>

#include "engine/photo/PhotoCodec.h"
#include "model/core/RunOffThread.h"
#include "model/photo/PictureExtensions.h"

namespace pelmorant {

PhotoImagingService::PhotoImagingService(IExecutor& pool, IExecutor& ui, IClipboard& clipboard)
    : pool_(pool), ui_(ui), clipboard_(clipboard) {}

Task<PhotoPixels> PhotoImagingService::DecodeAsync(std::filesystem::path path) {
  return RunOffThread<PhotoPixels>(pool_, ui_, [path = std::move(path)] { return PhotoCodec::Decode(path); });
}

Task<std::vector<std::uint8_t>> PhotoImagingService::EncodeAsync(PhotoPixels pixels, PhotoFormat format,
                                                                 std::int32_t quality) {
  return RunOffThread<std::vector<std::uint8_t>>(pool_, ui_, [pixels = std::move(pixels), format, quality] {
    return PhotoCodec::Encode(pixels, format, quality);
  });
}

Task<std::uint32_t> PhotoImagingService::CopyToClipboardAsync(PhotoPixels pixels) {
  std::vector<std::uint8_t> png = co_await EncodeAsync(std::move(pixels), PhotoFormat::Png, 100);
  // Other programs keep the copy after this one ends through the desktop's clipboard manager,
  // to which the clipboard's owner hands its content at exit.
  clipboard_.SetData("image/png", std::move(png));
  co_return clipboard_.SequenceNumber();
}

namespace {

// The bytes of the first picture type the clipboard offers, in the order of preference.
std::optional<std::vector<std::uint8_t>> ClipboardPictureBytes(IClipboard& clipboard) {
  const auto types = clipboard.Types();
  for (const char* type : PhotoImagingService::kPictureTypes) {
    if (std::find(types.begin(), types.end(), type) == types.end()) continue;
    if (auto bytes = clipboard.Data(type)) return bytes;
  }
  return std::nullopt;
}

// The first file on the clipboard that the editor opens; folders and other files are skipped.
std::optional<std::filesystem::path> ClipboardPictureFile(IClipboard& clipboard) {
  for (const auto& file : clipboard.LocalFiles()) {
    std::error_code error;
    if (CanOpen(file) && std::filesystem::is_regular_file(file, error)) return file;
  }
  return std::nullopt;
}

}  // namespace

Task<PhotoPixels> PhotoImagingService::DecodeClipboardBytesAsync(std::vector<std::uint8_t> bytes) {
  // Read on the UI thread, decoded on the pool: a large picture would stall the window.
  return RunOffThread<PhotoPixels>(
      pool_, ui_, [bytes = std::move(bytes)] { return PhotoCodec::Decode(bytes, "from the clipboard"); });
}

Task<std::optional<PhotoPixels>> PhotoImagingService::ReadClipboardAsync() {
  // No lambda or other temporary with a destructor lives across a co_await here: g++ 12 destroys
  // such temporaries twice.
  std::optional<PhotoPixels> picture;
  std::optional<std::vector<std::uint8_t>> bytes = ClipboardPictureBytes(clipboard_);
  std::optional<std::filesystem::path> file;
  if (!bytes) file = ClipboardPictureFile(clipboard_);
  if (bytes) {
    picture = co_await DecodeClipboardBytesAsync(std::move(*bytes));
  } else if (file) {
    picture = co_await DecodeAsync(*file);
  }
  co_return picture;
}

std::uint32_t PhotoImagingService::GetClipboardSequenceNumber() { return clipboard_.SequenceNumber(); }

Task<std::optional<std::string>> PhotoImagingService::ReadClipboardTextAsync() { co_return clipboard_.Text(); }

}  // namespace pelmorant
