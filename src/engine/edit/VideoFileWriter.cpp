/*
 * Passes pictures and sound straight on to an FFmpeg MediaWriter, hiding it behind
 * IVideoFileWriter so that callers need only the interface and a factory.
 */
#include "engine/edit/VideoFileWriter.h"

#include "platform/ffmpeg/MediaWriter.h"

namespace pelmorant {
namespace {

class FfmpegVideoFileWriter final : public IVideoFileWriter {
 public:
  FfmpegVideoFileWriter(const std::filesystem::path& path, bool hardware, const VideoEncoding& encoding)
      : writer_(path, hardware ? VideoEncoderKind::Hardware : VideoEncoderKind::Software, encoding) {}

  void WriteAt(std::span<const std::uint8_t> nv12, std::int64_t time, std::int64_t duration) override {
    writer_.WriteAt(nv12, time, duration);
  }
  void WriteSound(std::span<const std::int16_t> stereo, std::int64_t time) override {
    writer_.WriteSound(stereo, time);
  }
  void Finish() override { writer_.Finish(); }

 private:
  MediaWriter writer_;
};

}  // namespace

// The lambda captures nothing, so the returned factory can be copied and called repeatedly, each
// call making a separate writer with its own MediaWriter.
VideoWriterFactory FfmpegVideoWriters() {
  return [](const std::filesystem::path& path, bool hardware,
            const VideoEncoding& encoding) -> std::unique_ptr<IVideoFileWriter> {
    return std::make_unique<FfmpegVideoFileWriter>(path, hardware, encoding);
  };
}

}  // namespace pelmorant
