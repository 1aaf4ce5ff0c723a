#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Task.h"
#include "model/photo/PhotoOutput.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// The one door through which the application decodes and encodes pictures and exchanges them
// with the clipboard. The clipboard operations are called on the UI thread; DecodeAsync and
// EncodeAsync from any thread, and they may overlap. Failures reach the caller as exceptions.
class IPhotoImaging {
 public:
  virtual ~IPhotoImaging() = default;

  // The picture file at `path`, upright, in sRGB.
  virtual Task<PhotoPixels> DecodeAsync(std::filesystem::path path) = 0;

  // The bytes of the whole encoded file; quality is clamped to 1..100.
  virtual Task<std::vector<std::uint8_t>> EncodeAsync(PhotoPixels pixels, PhotoFormat format, std::int32_t quality) = 0;

  // Puts the picture on the clipboard as a PNG; the clipboard's sequence number after the copy.
  virtual Task<std::uint32_t> CopyToClipboardAsync(PhotoPixels pixels) = 0;

  // The clipboard's picture, or the first file on it that the editor opens; nothing when it holds
  // neither.
  virtual Task<std::optional<PhotoPixels>> ReadClipboardAsync() = 0;

  // The clipboard's current sequence number.
  virtual std::uint32_t GetClipboardSequenceNumber() = 0;

  // The clipboard's text, or nothing when it holds none.
  virtual Task<std::optional<std::string>> ReadClipboardTextAsync() = 0;
};

}  // namespace pelmorant
