#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/ffmpeg/Nv12Scaler.h"

namespace pelmorant {

// Decodes the first video stream of a media file picture by picture into packed NV12 of a fixed
// size (the luma plane, then the interleaved chroma plane, rows `width` bytes apart), converted
// and scaled with libswscale. The decoder uses FFmpeg's own threads; one thread at a time calls
// the reader. The stream's frame rate and time stamps are not used: one picture is one frame.
class MediaReader {
 public:
  // Throws MediaOpenError when the file cannot be opened as described.
  MediaReader(const std::filesystem::path& path, int width, int height);
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  // The bytes of one output picture: width x height x 3 / 2.
  std::size_t FrameBytes() const;

  // Decodes the next picture into the first FrameBytes() bytes of `destination` (which must hold
  // them) and returns true; false once the stream has ended, also on every later call. A failing
  // FFmpeg call throws PlatformError with its code.
  bool ReadNv12(std::span<std::uint8_t> destination);

 private:
  DecodedStream stream_;
  AvFramePtr picture_;
  Nv12Scaler scaler_;
};

}  // namespace pelmorant
