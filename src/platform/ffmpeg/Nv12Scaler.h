#pragma once

#include <cstdint>

#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {

// The limited-range twin of a full-range (JPEG) format such as yuvj420p, setting `fullRange`
// for one; any other format as it is.
AVPixelFormat WithoutJpegRange(AVPixelFormat format, bool& fullRange);

// Converts pictures of any pixel format and size into limited-range NV12 of one fixed size with
// libswscale. Full-range (JPEG) pictures become limited range; the colour matrix is kept. The
// scaler is made again only when the input's format, size or range changes.
class Nv12Scaler {
 public:
  // The output size, even and positive.
  Nv12Scaler(int width, int height);

  // Writes the picture's luma plane to `luma` and its interleaved chroma plane to `chroma`, both
  // with rows `width` bytes apart. A format that has a full-range twin (yuvj420p and the like)
  // counts as full range, and so does fullRange.
  void Scale(const std::uint8_t* const planes[], const int strides[], AVPixelFormat format, int width, int height,
             bool fullRange, std::uint8_t* luma, std::uint8_t* chroma);

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_;
  int height_;
  SwsContextPtr scaler_;
  AVPixelFormat scalerFormat_ = AV_PIX_FMT_NONE;
  int scalerWidth_ = 0;
  int scalerHeight_ = 0;
  bool scalerFullRange_ = false;
};

}  // namespace pelmorant
