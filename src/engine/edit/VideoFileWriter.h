#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

namespace pelmorant {

struct VideoEncoding;

// Where a media job's pictures and sound go: an MP4 file with H.264 pictures at given times and,
// when the encoding asks for it, AAC sound.
class IVideoFileWriter {
 public:
  virtual ~IVideoFileWriter() = default;
  // Encodes a packed NV12 picture shown at `time` for `duration` (100-ns ticks, times increasing).
  virtual void WriteAt(std::span<const std::uint8_t> nv12, std::int64_t time, std::int64_t duration) = 0;
  // Adds interleaved 16-bit stereo samples at 48 kHz placed at `time`.
  virtual void WriteSound(std::span<const std::int16_t> stereo, std::int64_t time) = 0;
  // Completes the file.
  virtual void Finish() = 0;
};

// Makes a writer for `path` with the hardware or the software encoder; a failure throws
// (PlatformError with FFmpeg's code where there is one) and leaves no file behind.
using VideoWriterFactory = std::function<std::unique_ptr<IVideoFileWriter>(
    const std::filesystem::path& path, bool hardware, const VideoEncoding& encoding)>;

// Writers over FFmpeg (MediaWriter).
VideoWriterFactory FfmpegVideoWriters();

}  // namespace pelmorant
