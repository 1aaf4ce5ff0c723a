#include "engine/clips/ClipDecoder.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "model/core/ArgumentError.h"
#include "model/core/InvalidDataError.h"
#include "model/frames/Nv12Frame.h"
#include "model/text/Quoted.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/MediaReader.h"

namespace pelmorant {
ClipDecoder::ClipDecoder(std::filesystem::path path, std::unique_ptr<MediaReader> reader)
    : path_(std::move(path)), reader_(std::move(reader)) {}

ClipDecoder::~ClipDecoder() = default;

Result<std::unique_ptr<ClipDecoder>> ClipDecoder::Open(const std::filesystem::path& path) {
  using Outcome = Result<std::unique_ptr<ClipDecoder>>;
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return Outcome::Fail("File not found: " + path.string());
  try {
    auto reader = std::make_unique<MediaReader>(path, kNv12Width, kNv12Height);
    return Outcome::Success(std::unique_ptr<ClipDecoder>(new ClipDecoder(path, std::move(reader))));
  } catch (const MediaOpenError& error) {
    const std::string description = Describe(error.Code());
    switch (error.Step()) {
      case MediaOpenStep::Open:
        return Outcome::Fail("FFmpeg cannot open " + QuotedFileName(path) + " as media: " + description);
      case MediaOpenStep::Stream:
        return Outcome::Fail(QuotedFileName(path) + " has no video stream: " + description);
      case MediaOpenStep::Decoder:
        return Outcome::Fail(QuotedFileName(path) + " cannot be decoded to NV12 1920x1080: " + description);
    }
    throw;
  }
}

ClipOpener ClipDecoder::Opener() {
  return [](const std::filesystem::path& path) -> Result<std::unique_ptr<IClipFrames>> {
    Result<std::unique_ptr<ClipDecoder>> opened = Open(path);
    if (!opened.Ok()) return Result<std::unique_ptr<IClipFrames>>::Fail(*opened.Error());
    return Result<std::unique_ptr<IClipFrames>>::Success(std::move(opened).Value());
  };
}

bool ClipDecoder::ReadFrame(std::span<std::uint8_t> destination) {
  if (!reader_) throw std::logic_error("Cannot access a disposed object.");
  if (destination.size() < kNv12FrameBytes) {
    throw ArgumentError(fmt::format("Destination must be {} bytes.", kNv12FrameBytes), "destination");
  }
  return reader_->ReadNv12(destination);
}

Result<std::int32_t> ClipDecoder::CountFrames(const std::filesystem::path& path) {
  Result<std::unique_ptr<ClipDecoder>> opened = Open(path);
  if (!opened.Ok()) return Result<std::int32_t>::Fail(*opened.Error());
  const std::unique_ptr<ClipDecoder> decoder = std::move(opened).Value();
  std::vector<std::uint8_t> scratch(kNv12FrameBytes);
  std::int32_t count = 0;
  try {
    while (decoder->ReadFrame(scratch)) ++count;
  } catch (const std::exception& error) {
    if (!IsDecodeFailure(std::current_exception())) throw;
    return Result<std::int32_t>::Fail(
        fmt::format("Decoding {} failed after {} frames: {}", QuotedFileName(path), count, error.what()));
  }
  if (count == 0) return Result<std::int32_t>::Fail(QuotedFileName(path) + " has no video frames.");
  return Result<std::int32_t>::Success(count);
}

void ClipDecoder::CopyNv12(std::span<const std::uint8_t> buffer, int pitch, std::span<std::uint8_t> destination,
                           int width, int height, std::optional<int> planeRows) {
  if (width <= 0 || width % 2 != 0) throw ArgumentOutOfRangeError("width");
  if (height <= 0 || height % 2 != 0) throw ArgumentOutOfRangeError("height");
  const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 3 / 2;
  if (destination.size() < frameBytes) {
    throw ArgumentError(fmt::format("Destination must be {} bytes.", frameBytes), "destination");
  }
  const std::size_t length = buffer.size();
  std::size_t rows = 0;
  if (planeRows) {
    rows = std::size_t(std::max(*planeRows, 0));
  } else if (pitch > 0) {
    rows = (2 * length / 3) / std::size_t(pitch);
  }
  const bool usable = pitch >= width && rows >= std::size_t(height) && std::size_t(pitch) * rows * 3 / 2 <= length;
  if (!usable) throw InvalidDataError(fmt::format("Unexpected decoded NV12 buffer: pitch {}, {} bytes.", pitch, length));
  const std::size_t stride = std::size_t(pitch);
  std::uint8_t* out = destination.data();
  for (int y = 0; y < height; ++y) {
    std::copy_n(buffer.data() + y * stride, width, out + std::size_t(y) * width);
  }
  const std::size_t lumaBytes = std::size_t(width) * height;
  for (int y = 0; y < height / 2; ++y) {
    std::copy_n(buffer.data() + (rows + y) * stride, width, out + lumaBytes + std::size_t(y) * width);
  }
}

bool ClipDecoder::IsDecodeFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const PlatformError&) {
    return true;
  } catch (const InvalidDataError&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::string ClipDecoder::Describe(int code) { return FfmpegDescription(code); }

void ClipDecoder::Dispose() { reader_.reset(); }

}  // namespace pelmorant
