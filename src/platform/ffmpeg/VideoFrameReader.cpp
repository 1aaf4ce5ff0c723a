/*
 * Finds the picture showing at a given time and draws it upright into a caller's NV12 or BGRA
 * buffer. MoveTo must succeed before either Draw method, which throw std::logic_error without a
 * current picture. Two decoded pictures are held, the current one and one read ahead, so that
 * small steps forward need no seek. Both Draw methods go through Scale, which keeps the libswscale
 * context, and for a rotated stream through the scratch buffer unturned_ and TurnPlane; NV12
 * output then has its colours moved to BT.709 where needed.
 */
#include "platform/ffmpeg/VideoFrameReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/FfmpegTicks.h"
#include "platform/ffmpeg/MediaFacts.h"
#include "platform/ffmpeg/Nv12Scaler.h"

namespace pelmorant {
namespace {

// A jump further ahead than this seeks rather than decoding every picture on the way.
constexpr std::int64_t kFrameReaderSeekAhead = 20'000'000;

// Copies a plane of `width` x `height` elements of `size` bytes turned clockwise by `rotation`
// degrees (90, 180 or 270) into `target`.
void TurnPlane(const std::uint8_t* source, std::int32_t sourceStride, std::int32_t width, std::int32_t height,
               std::int32_t size, std::int32_t rotation, std::uint8_t* target, std::int32_t targetStride) {
  // For a quarter turn the target is `height` elements wide and `width` tall. Turning a 4 x 2
  // plane by 90 sends its top left (0, 0) to (1, 0), the top right of a 2 x 4 plane. With `size` 2
  // a U/V pair moves as one element and keeps its order.
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = source + std::ptrdiff_t{sourceStride} * y;
    for (std::int32_t x = 0; x < width; ++x) {
      std::int32_t tx = 0;
      std::int32_t ty = 0;
      if (rotation == 90) {
        tx = height - 1 - y;
        ty = x;
      } else if (rotation == 180) {
        tx = width - 1 - x;
        ty = height - 1 - y;
      } else {
        tx = y;
        ty = width - 1 - x;
      }
      std::memcpy(target + std::ptrdiff_t{targetStride} * ty + std::ptrdiff_t{tx} * size,
                  row + std::ptrdiff_t{x} * size, std::size_t(size));
    }
  }
}

std::uint8_t ClampedByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Turns studio-range BT.601 colours in the rectangle into BT.709 ones in place: libswscale keeps
// the matrix when it converts one YUV format into another. Fixed point in 65536ths of the
// matrix BT.709 from RGB times RGB from BT.601; each luma sample takes its chroma block's colour.
void Bt601ToBt709(std::uint8_t* luma, std::int32_t lumaStride, std::uint8_t* chroma, std::int32_t chromaStride,
                  std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  for (std::int32_t blockRow = y / 2; blockRow < (y + height) / 2; ++blockRow) {
    std::uint8_t* uv = chroma + std::ptrdiff_t{chromaStride} * blockRow;
    for (std::int32_t block = x / 2; block < (x + width) / 2; ++block) {
      const int u = uv[2 * block] - 128;
      const int v = uv[2 * block + 1] - 128;
      // For U 100 and V 240, u = -28 and v = 112, so lumaShift = -1281412 >> 16 = -20 and the new
      // pair is 112 and 241. Grey (u = v = 0) stays as it is. Adding 32768, half a unit, makes the
      // shift round to the nearest step.
      const int lumaShift = (-7573 * u - 13627 * v + 32768) >> 16;
      for (std::int32_t row = 2 * blockRow; row < 2 * blockRow + 2; ++row) {
        std::uint8_t* at = luma + std::ptrdiff_t{lumaStride} * row + 2 * block;
        at[0] = ClampedByte(at[0] + lumaShift);
        at[1] = ClampedByte(at[1] + lumaShift);
      }
      uv[2 * block] = ClampedByte(128 + ((66758 * u + 7512 * v + 32768) >> 16));
      uv[2 * block + 1] = ClampedByte(128 + ((4918 * u + 67196 * v + 32768) >> 16));
    }
  }
}

// True when a picture of this format and colour space needs Bt601ToBt709 after scaling to NV12.
bool NeedsBt709Matrix(const AVFrame& picture) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
  const bool rgb = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
  // Any colour space other than BT.709, an untagged one included, is taken as BT.601. RGB is left
  // out because libswscale already applies Scale's BT.709 output table when it makes YUV from it.
  return !rgb && picture.colorspace != AVCOL_SPC_BT709;
}

}  // namespace

VideoFrameReader::VideoFrameReader(const std::filesystem::path& path)
    : stream_(path, AVMEDIA_TYPE_VIDEO), current_(av_frame_alloc()), next_(av_frame_alloc()) {
  if (!current_ || !next_) throw std::bad_alloc();
  const MediaFacts facts = ReadMediaFacts(path);
  rotation_ = facts.Rotation;
  startTicks_ = facts.StartTime;
}

std::int32_t VideoFrameReader::DisplayWidth() const {
  const AVCodecParameters& parameters = *stream_.Stream().codecpar;
  // A 1920 x 1080 stream turned by 90 shows as 1080 x 1920.
  return QuarterTurned() ? parameters.height : parameters.width;
}

std::int32_t VideoFrameReader::DisplayHeight() const {
  const AVCodecParameters& parameters = *stream_.Stream().codecpar;
  return QuarterTurned() ? parameters.width : parameters.height;
}

std::int64_t VideoFrameReader::Pts(const AVFrame& frame) const {
  // FFmpeg's best-effort time comes first, then the plain pts; with neither, the picture counts as
  // being at 0.
  const std::int64_t pts = frame.best_effort_timestamp == AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
  return pts == AV_NOPTS_VALUE ? 0 : pts;
}

bool VideoFrameReader::MoveTo(std::int64_t time) {
  const AVRational base = stream_.Stream().time_base;
  const std::int64_t target = av_rescale_q(time + startTicks_, kTickTimeBase, base);
  const std::int64_t seekAhead = av_rescale_q(kFrameReaderSeekAhead, kTickTimeBase, base);
  const bool before = hasCurrent_ && target < Pts(*current_);
  // Decoding only runs forward, so an earlier time needs a seek. With the current picture at 1 s,
  // a request for 2.5 s decodes on and one for 3.5 s seeks. Both flags are cleared because the
  // held pictures belong to the old position.
  if (!hasCurrent_ || before || target > Pts(*current_) + seekAhead) {
    stream_.SeekTo(target);
    hasCurrent_ = false;
    hasNext_ = false;
  }
  for (;;) {
    if (!hasNext_) {
      av_frame_unref(next_.get());
      hasNext_ = stream_.Receive(*next_);
      // At the end of the stream the last picture taken remains current.
      if (!hasNext_) break;
    }
    // With pictures at 0, 333333 and 666667 ticks and a request for 500000, the third is held back
    // here and the second stays current. The first picture after a seek is taken even if it is
    // later than the target.
    if (hasCurrent_ && Pts(*next_) > target) break;
    std::swap(current_, next_);
    hasCurrent_ = true;
    hasNext_ = false;
    if (Pts(*current_) >= target) break;
  }
  return hasCurrent_;
}

void VideoFrameReader::Scale(AVPixelFormat format, std::int32_t width, std::int32_t height,
                             std::uint8_t* const planes[], const int strides[]) {
  const AVFrame& picture = *current_;
  bool fullRange = picture.color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat source = WithoutJpegRange(static_cast<AVPixelFormat>(picture.format), fullRange);
  const bool bt709 = picture.colorspace == AVCOL_SPC_BT709;
  // Whatever the context depends on is in the key. The strides are not, because sws_scale takes
  // them anew with each call.
  const std::int64_t key[8] = {source, picture.width, picture.height, format, width, height, fullRange, bt709};
  if (!scaler_ || !std::equal(std::begin(key), std::end(key), std::begin(scalerKey_))) {
    // At the picture's own size only the layout changes, which the nearest sample does far faster.
    const int filter = picture.width == width && picture.height == height ? SWS_POINT : SWS_BILINEAR;
    scaler_.reset(sws_getContext(picture.width, picture.height, source, width, height, format, filter, nullptr, nullptr,
                                 nullptr));
    if (!scaler_) throw std::runtime_error("libswscale cannot convert this picture format.");
    // Into NV12 the matrix is turned afterwards (Bt601ToBt709): told two matrices, libswscale
    // would also shift luma by one here and there.
    const int* from = sws_getCoefficients(bt709 || format == AV_PIX_FMT_NV12 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    const int* to = sws_getCoefficients(SWS_CS_ITU709);
    const bool toFullRange = format != AV_PIX_FMT_NV12;
    sws_setColorspaceDetails(scaler_.get(), from, fullRange, to, toFullRange, 0, 1 << 16, 1 << 16);
    std::copy(std::begin(key), std::end(key), std::begin(scalerKey_));
  }
  sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
}

void VideoFrameReader::DrawNv12(std::uint8_t* luma, std::int32_t lumaStride, std::uint8_t* chroma,
                                std::int32_t chromaStride, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height) {
  if (!hasCurrent_) throw std::logic_error("No current picture.");
  std::uint8_t* lumaAt = luma + std::ptrdiff_t{lumaStride} * y + x;
  // x is not halved, since x / 2 pairs of two bytes are x bytes. The rectangle's position and size
  // are expected to be even: an odd x would start on a V byte.
  std::uint8_t* chromaAt = chroma + std::ptrdiff_t{chromaStride} * (y / 2) + x;
  if (rotation_ == 0) {
    std::uint8_t* const planes[] = {lumaAt, chromaAt};
    const int strides[] = {lumaStride, chromaStride};
    Scale(AV_PIX_FMT_NV12, width, height, planes, strides);
    if (NeedsBt709Matrix(*current_)) Bt601ToBt709(luma, lumaStride, chroma, chromaStride, x, y, width, height);
    return;
  }
  // Scaling comes before turning, so the sides are swapped back first: a 1080 x 1920 target for a
  // stream turned by 90 is scaled at 1920 x 1080.
  const std::int32_t w = QuarterTurned() ? height : width;
  const std::int32_t h = QuarterTurned() ? width : height;
  unturned_.resize(std::size_t(w) * std::size_t(h) * 3 / 2);
  std::uint8_t* const planes[] = {unturned_.data(), unturned_.data() + std::size_t(w) * std::size_t(h)};
  const int strides[] = {w, w};
  Scale(AV_PIX_FMT_NV12, w, h, planes, strides);
  TurnPlane(planes[0], w, w, h, 1, rotation_, lumaAt, lumaStride);
  TurnPlane(planes[1], w, w / 2, h / 2, 2, rotation_, chromaAt, chromaStride);
  if (NeedsBt709Matrix(*current_)) Bt601ToBt709(luma, lumaStride, chroma, chromaStride, x, y, width, height);
}

void VideoFrameReader::DrawBgra(std::uint8_t* bgra, std::int32_t stride, std::int32_t width, std::int32_t height) {
  if (!hasCurrent_) throw std::logic_error("No current picture.");
  if (rotation_ == 0) {
    std::uint8_t* const planes[] = {bgra};
    const int strides[] = {stride};
    Scale(AV_PIX_FMT_BGRA, width, height, planes, strides);
    return;
  }
  const std::int32_t w = QuarterTurned() ? height : width;
  const std::int32_t h = QuarterTurned() ? width : height;
  // The same scratch buffer as in DrawNv12, here with 4 bytes a pixel, which TurnPlane moves as
  // one element.
  unturned_.resize(std::size_t(w) * std::size_t(h) * 4);
  std::uint8_t* const planes[] = {unturned_.data()};
  const int strides[] = {w * 4};
  Scale(AV_PIX_FMT_BGRA, w, h, planes, strides);
  TurnPlane(planes[0], w * 4, w, h, 4, rotation_, bgra, stride);
}

}  // namespace pelmorant
