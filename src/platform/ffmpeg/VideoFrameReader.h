#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {

// The pictures of a file's first video stream by time, drawn scaled and turned by the file's
// display rotation into NV12 (BT.709 studio range, whatever the source's colours) or BGRA. A
// source without a colour description counts as BT.601. One thread at a time uses it.
class VideoFrameReader {
 public:
  // Throws MediaOpenError when the file has no picture stream that FFmpeg can decode.
  explicit VideoFrameReader(const std::filesystem::path& path);
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  // The picture's size as shown, after the rotation.
  std::int32_t DisplayWidth() const;
  std::int32_t DisplayHeight() const;

  // Makes current the picture shown at `time` (100-ns ticks from the container's start): the
  // last one whose time stamp is not after it, or the first one when `time` comes before it.
  // Moving forward decodes on; moving back or far ahead seeks exactly. False while the stream has
  // no picture at all. A failing FFmpeg call throws PlatformError.
  bool MoveTo(std::int64_t time);

  // Draws the current picture into the even rectangle x, y, width x height of an NV12 frame.
  void DrawNv12(std::uint8_t* luma, std::int32_t lumaStride, std::uint8_t* chroma, std::int32_t chromaStride,
                std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // Draws the current picture as opaque BGRA of width x height (any sizes above 0).
  void DrawBgra(std::uint8_t* bgra, std::int32_t stride, std::int32_t width, std::int32_t height);

 private:
  // Scales the current picture to `width` x `height` before rotation into `planes`.
  void Scale(AVPixelFormat format, std::int32_t width, std::int32_t height, std::uint8_t* const planes[],
             const int strides[]);
  bool QuarterTurned() const { return rotation_ == 90 || rotation_ == 270; }
  std::int64_t Pts(const AVFrame& frame) const;

  DecodedStream stream_;
  std::int32_t rotation_ = 0;
  std::int64_t startTicks_ = 0;
  AvFramePtr current_;
  AvFramePtr next_;
  bool hasCurrent_ = false;
  bool hasNext_ = false;
  SwsContextPtr scaler_;
  // What the scaler was made for.
  std::int64_t scalerKey_[8] = {};
  std::vector<std::uint8_t> unturned_;
};

}  // namespace pelmorant
