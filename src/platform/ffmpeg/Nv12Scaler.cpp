/*
 * Keeps one libswscale context alive between calls and feeds pictures through it into NV12 of the
 * constructor's size. Scale first folds full-range formats into their plain twins plus a flag,
 * then compares format, size and range with those the context was built for, so a run of like
 * pictures pays for the setup once.
 */
#include "platform/ffmpeg/Nv12Scaler.h"

#include <stdexcept>

namespace pelmorant {

// Only ever sets `fullRange` and never clears it, so a caller that already knows the picture is
// full range keeps true for a plain format.
AVPixelFormat WithoutJpegRange(AVPixelFormat format, bool& fullRange) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    default: return format;
  }
}

Nv12Scaler::Nv12Scaler(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || width % 2 != 0) throw std::invalid_argument("width");
  if (height <= 0 || height % 2 != 0) throw std::invalid_argument("height");
}

void Nv12Scaler::Scale(const std::uint8_t* const planes[], const int strides[], AVPixelFormat format, int width,
                       int height, bool fullRange, std::uint8_t* luma, std::uint8_t* chroma) {
  format = WithoutJpegRange(format, fullRange);
  if (!scaler_ || format != scalerFormat_ || width != scalerWidth_ || height != scalerHeight_ ||
      fullRange != scalerFullRange_) {
    // At the output size only the chroma rows are thinned out (or nothing changes but the
    // layout), which the nearest row does well and far faster; a picture of another size is
    // filtered.
    const int filter = width == width_ && height == height_ ? SWS_POINT : SWS_BILINEAR;
    scaler_.reset(
        sws_getContext(width, height, format, width_, height_, AV_PIX_FMT_NV12, filter, nullptr, nullptr, nullptr));
    if (!scaler_) throw std::runtime_error("libswscale cannot convert this picture format.");
    // The same BT.601 table on both sides leaves the matrix alone; only the ranges differ (1 in, 0
    // out), so luma 255 comes out as 235 and 0 as 16.
    if (fullRange) {
      const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
      sws_setColorspaceDetails(scaler_.get(), bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    }
    scalerFormat_ = format;
    scalerWidth_ = width;
    scalerHeight_ = height;
    scalerFullRange_ = fullRange;
  }
  std::uint8_t* const destinations[] = {luma, chroma};
  const int destinationStrides[] = {width_, width_};
  sws_scale(scaler_.get(), planes, strides, 0, height, destinations, destinationStrides);
}

}  // namespace pelmorant
