#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/ffmpeg/Nv12Scaler.h"
#include "platform/ffmpeg/VideoStreamFacts.h"

namespace pelmorant {

// The times of every compressed picture of a file's first video stream, read in one pass over its
// packets without decoding and sorted by time. Pictures without a time are left out. Throws
// MediaOpenError (step Open or Stream) when the file cannot be opened or has no video, and
// PlatformError when a packet cannot be read.
std::vector<SampleTime> ReadSampleTimes(const std::filesystem::path& path);

// The pictures of a file's first video stream in order, each with its time, converted into
// packed NV12 (the luma plane, then the interleaved chroma plane, rows `width` bytes apart) of
// any size as Nv12Scaler converts them. One thread at a time uses it.
class TimedVideoReader {
 public:
  // Throws MediaOpenError when the file is no media, has no video or FFmpeg cannot decode it.
  explicit TimedVideoReader(const std::filesystem::path& path);
  TimedVideoReader(const TimedVideoReader&) = delete;
  TimedVideoReader& operator=(const TimedVideoReader&) = delete;

  const VideoStreamFacts& Facts() const { return facts_; }
  // The colour description of converted pictures: the stream's, except that full range comes out
  // limited.
  VideoColours ConvertedColours() const;

  // Decodes the next picture and returns true; false once the stream has ended. A failing FFmpeg
  // call throws PlatformError naming it ("av_read_frame" for reading the file, the decoder's
  // calls for decoding).
  bool Next();

  // The current picture's decoded size.
  std::int32_t PictureWidth() const { return picture_->width; }
  std::int32_t PictureHeight() const { return picture_->height; }
  // When the current picture shows (ticks from the container's start), when the file says.
  std::optional<std::int64_t> Time() const;
  // How long it shows, 0 when the file does not say.
  std::int64_t Duration() const;

  // Converts the current picture into `destination` (at least width x height x 3 / 2 bytes) at
  // width x height, both even and positive.
  void ConvertNv12(std::span<std::uint8_t> destination, std::int32_t width, std::int32_t height);

 private:
  DecodedStream stream_;
  AvFramePtr picture_;
  std::optional<Nv12Scaler> scaler_;
  VideoStreamFacts facts_;
  std::int64_t startTime_ = 0;
};

}  // namespace pelmorant
