#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {

// The step of opening a media file for decoding that failed.
enum class MediaOpenStep {
  Open,         // the file is no media FFmpeg can read
  Stream,       // it has no stream of the kind asked for
  Decoder,      // FFmpeg has no working decoder for that stream
};

// A refused open: the step, and FFmpeg's (negative) error code as Code().
class MediaOpenError : public PlatformError {
 public:
  MediaOpenError(MediaOpenStep step, const char* call, int code);
  MediaOpenStep Step() const { return step_; }

 private:
  MediaOpenStep step_;
};

// The index of the first stream of `kind` that is not an attached cover picture, or
// AVERROR_STREAM_NOT_FOUND.
int FirstStreamOf(const AVFormatContext& input, AVMediaType kind);

// The stream's display rotation as a clockwise quarter turn in degrees (0, 90, 180 or 270), as
// a file's rotate tag names it.
std::int32_t ClockwiseRotation(const AVStream& stream);

// The first stream of one kind (video or audio) in a media file, opened with its decoder; every
// other stream is discarded. One thread at a time uses it.
class DecodedStream {
 public:
  // Throws MediaOpenError when the file is no media, has no such stream, or
  // FFmpeg cannot decode it.
  DecodedStream(const std::filesystem::path& path, AVMediaType kind);
  DecodedStream(const DecodedStream&) = delete;
  DecodedStream& operator=(const DecodedStream&) = delete;

  // Decodes the next frame into `frame` and returns true; false once the stream has ended, also
  // on every later call. A failing FFmpeg call throws PlatformError with its code.
  bool Receive(AVFrame& frame);

  // Moves to the key frame at or before `timestamp` (in the stream's time base) and forgets
  // what the decoder held, so that Receive continues from there. Throws PlatformError.
  void SeekTo(std::int64_t timestamp);

  const AVFormatContext& Input() const { return *input_; }
  const AVStream& Stream() const { return *input_->streams[streamIndex_]; }

 private:
  // Feeds the decoder the stream's next packet, or the end of the stream.
  void SendNextPacket();

  AvFormatInputPtr input_;
  AvCodecContextPtr decoder_;
  AvPacketPtr packet_;
  int streamIndex_ = -1;
  bool draining_ = false;
  bool ended_ = false;
};

}  // namespace pelmorant
