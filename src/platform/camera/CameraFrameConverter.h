#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/camera/CameraReader.h"
#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/ffmpeg/Nv12Scaler.h"

namespace pelmorant {

// Turns camera frames of one format and size into 1920x1080 NV12: NV12 of that size passes
// through without a copy and YUYV of that size is repacked by our own row kernels (luma of
// every row, chroma of the second row of each pair, as libswscale's nearest-row conversion
// gives); other sizes are converted with libswscale, MJPEG is decoded with libavcodec first. Full-range (JPEG) pictures
// become limited range, as NV12 is everywhere else. All buffers are made once; a frame allocates nothing of its own.
class CameraFrameConverter {
 public:
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;

  // width and height are the camera's, even and positive; bytesPerLine is the row pitch of
  // the uncompressed formats (at least the row's bytes).
  CameraFrameConverter(CameraPixelFormat format, int width, int height, int bytesPerLine);

  // The picture of one frame, valid until the next call and while `frame` lives; none for
  // a frame that is too short or does not decode.
  std::optional<CameraFramePlanes> Convert(std::span<const std::uint8_t> frame);

 private:
  std::optional<CameraFramePlanes> ConvertNv12(std::span<const std::uint8_t> frame);
  std::optional<CameraFramePlanes> ConvertYuyv(std::span<const std::uint8_t> frame);
  std::optional<CameraFramePlanes> ConvertMjpeg(std::span<const std::uint8_t> frame);
  // Scales a picture into the output buffer; returns its planes.
  CameraFramePlanes Scale(const std::uint8_t* const planes[], const int strides[], AVPixelFormat format, int width,
                          int height, bool fullRange);
  // Repacks a 1920x1080 YUYV frame into the output buffer; returns its planes.
  CameraFramePlanes RepackYuyv(const std::uint8_t* frame);
  CameraFramePlanes OutputPlanes() const;
  void CopyIntoPacket(std::span<const std::uint8_t> frame);

  CameraPixelFormat format_;
  int width_;
  int height_;
  int bytesPerLine_;
  AvMemoryPtr<std::uint8_t> output_;
  Nv12Scaler scaler_{kWidth, kHeight};
  AvCodecContextPtr decoder_;
  AvPacketPtr packet_;
  AvBufferPtr packetBuffer_;
  AvFramePtr decoded_;
};

}  // namespace pelmorant
