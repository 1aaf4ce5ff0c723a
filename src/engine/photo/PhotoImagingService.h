#pragma once

#include "model/core/Executor.h"
#include "model/core/IClipboard.h"
#include "model/photo/IPhotoImaging.h"

namespace pelmorant {

// IPhotoImaging over PhotoCodec and the desktop's clipboard: decodes and encodes on `pool` and
// continues on `ui`, where the clipboard is used. A copy puts only "image/png" on the clipboard.
// Made once by the shell; the pool, the dispatcher and the clipboard must outlive it.
class PhotoImagingService final : public IPhotoImaging {
 public:
  PhotoImagingService(IExecutor& pool, IExecutor& ui, IClipboard& clipboard);

  Task<PhotoPixels> DecodeAsync(std::filesystem::path path) override;
  Task<std::vector<std::uint8_t>> EncodeAsync(PhotoPixels pixels, PhotoFormat format, std::int32_t quality) override;
  Task<std::uint32_t> CopyToClipboardAsync(PhotoPixels pixels) override;
  Task<std::optional<PhotoPixels>> ReadClipboardAsync() override;
  std::uint32_t GetClipboardSequenceNumber() override;
  Task<std::optional<std::string>> ReadClipboardTextAsync() override;

  // The picture types read from the clipboard, in the order they are preferred.
  static constexpr const char* kPictureTypes[] = {"image/png", "image/jpeg", "image/webp", "image/gif", "image/bmp"};

 private:
  Task<PhotoPixels> DecodeClipboardBytesAsync(std::vector<std::uint8_t> bytes);

  IExecutor& pool_;
  IExecutor& ui_;
  IClipboard& clipboard_;
};

}  // namespace pelmorant
