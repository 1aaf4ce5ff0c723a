#include "platform/camera/CameraFrameConverter.h"

#include <cstring>
#include <stdexcept>

#include "platform/camera/YuyvToNv12Rows.h"
#include "platform/ffmpeg/FfmpegError.h"

namespace pelmorant {
namespace {

constexpr std::size_t kLumaBytes = std::size_t{CameraFrameConverter::kWidth} * CameraFrameConverter::kHeight;

}  // namespace

CameraFrameConverter::CameraFrameConverter(CameraPixelFormat format, int width, int height, int bytesPerLine)
    : format_(format), width_(width), height_(height), bytesPerLine_(bytesPerLine) {
  if (width <= 0 || width % 2 != 0) throw std::invalid_argument("width");
  if (height <= 0 || height % 2 != 0) throw std::invalid_argument("height");
  const int rowBytes = format == CameraPixelFormat::Yuyv ? width * 2 : width;
  if (format != CameraPixelFormat::Mjpeg && bytesPerLine < rowBytes) throw std::invalid_argument("bytesPerLine");
  output_.reset(static_cast<std::uint8_t*>(av_malloc(kLumaBytes * 3 / 2)));
  if (!output_) throw std::bad_alloc();
  if (format == CameraPixelFormat::Mjpeg) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) throw std::runtime_error("FFmpeg has no MJPEG decoder.");
    decoder_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    decoded_.reset(av_frame_alloc());
    if (!decoder_ || !packet_ || !decoded_) throw std::bad_alloc();
    decoder_->thread_count = 1;  // decode each frame before returning it, without frame delay
    CheckFfmpeg(avcodec_open2(decoder_.get(), codec, nullptr), "avcodec_open2");
  }
}

std::optional<CameraFramePlanes> CameraFrameConverter::Convert(std::span<const std::uint8_t> frame) {
  switch (format_) {
    case CameraPixelFormat::Nv12: return ConvertNv12(frame);
    case CameraPixelFormat::Yuyv: return ConvertYuyv(frame);
    case CameraPixelFormat::Mjpeg: return ConvertMjpeg(frame);
  }
  return std::nullopt;
}

std::optional<CameraFramePlanes> CameraFrameConverter::ConvertNv12(std::span<const std::uint8_t> frame) {
  const std::size_t chromaStart = std::size_t(bytesPerLine_) * height_;
  const std::size_t needed = chromaStart + std::size_t(bytesPerLine_) * (height_ / 2 - 1) + width_;
  if (frame.size() < needed) return std::nullopt;
  if (width_ == kWidth && height_ == kHeight) {
    return CameraFramePlanes{frame, bytesPerLine_, frame.subspan(chromaStart), bytesPerLine_};
  }
  const std::uint8_t* planes[] = {frame.data(), frame.data() + chromaStart};
  const int strides[] = {bytesPerLine_, bytesPerLine_};
  return Scale(planes, strides, AV_PIX_FMT_NV12, width_, height_, false);
}

std::optional<CameraFramePlanes> CameraFrameConverter::ConvertYuyv(std::span<const std::uint8_t> frame) {
  const std::size_t needed = std::size_t(bytesPerLine_) * (height_ - 1) + std::size_t(width_) * 2;
  if (frame.size() < needed) return std::nullopt;
  if (width_ == kWidth && height_ == kHeight) return RepackYuyv(frame.data());
  const std::uint8_t* planes[] = {frame.data()};
  const int strides[] = {bytesPerLine_};
  return Scale(planes, strides, AV_PIX_FMT_YUYV422, width_, height_, false);
}

CameraFramePlanes CameraFrameConverter::RepackYuyv(const std::uint8_t* frame) {
  std::uint8_t* luma = output_.get();
  std::uint8_t* chroma = luma + kLumaBytes;
  for (int row = 0; row < kHeight; row += 2) {
    const std::uint8_t* top = frame + std::size_t(bytesPerLine_) * std::size_t(row);
    YuyvToNv12Rows::Luma(top, luma + std::size_t{kWidth} * std::size_t(row), kWidth);
    YuyvToNv12Rows::LumaAndChroma(top + bytesPerLine_, luma + std::size_t{kWidth} * std::size_t(row + 1),
                                  chroma + std::size_t{kWidth} * std::size_t(row / 2), kWidth);
  }
  return OutputPlanes();
}

void CameraFrameConverter::CopyIntoPacket(std::span<const std::uint8_t> frame) {
  // One buffer serves every frame; a new one is made only for a larger frame or while the
  // decoder still holds the old one.
  const std::size_t needed = frame.size() + AV_INPUT_BUFFER_PADDING_SIZE;
  if (!packetBuffer_ || std::size_t(packetBuffer_->size) < needed || !av_buffer_is_writable(packetBuffer_.get())) {
    packetBuffer_.reset(av_buffer_alloc(needed * 2));
    if (!packetBuffer_) throw std::bad_alloc();
  }
  std::memcpy(packetBuffer_->data, frame.data(), frame.size());
  std::memset(packetBuffer_->data + frame.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
  packet_->buf = av_buffer_ref(packetBuffer_.get());
  if (!packet_->buf) throw std::bad_alloc();
  packet_->data = packetBuffer_->data;
  packet_->size = static_cast<int>(frame.size());
}

std::optional<CameraFramePlanes> CameraFrameConverter::ConvertMjpeg(std::span<const std::uint8_t> frame) {
  if (frame.empty()) return std::nullopt;
  CopyIntoPacket(frame);
  const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
  av_packet_unref(packet_.get());
  if (sent < 0) return std::nullopt;
  if (avcodec_receive_frame(decoder_.get(), decoded_.get()) < 0) return std::nullopt;
  const AVFrame& picture = *decoded_;
  std::optional<CameraFramePlanes> planes;
  if (picture.width > 0 && picture.height > 0) {
    const bool fullRange = picture.color_range == AVCOL_RANGE_JPEG;
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const std::uint8_t* sources[] = {picture.data[0], picture.data[1], picture.data[2], picture.data[3]};
    planes = Scale(sources, picture.linesize, format, picture.width, picture.height, fullRange);
  }
  av_frame_unref(decoded_.get());
  return planes;
}

CameraFramePlanes CameraFrameConverter::Scale(const std::uint8_t* const planes[], const int strides[],
                                              AVPixelFormat format, int width, int height, bool fullRange) {
  scaler_.Scale(planes, strides, format, width, height, fullRange, output_.get(), output_.get() + kLumaBytes);
  return OutputPlanes();
}

CameraFramePlanes CameraFrameConverter::OutputPlanes() const {
  return CameraFramePlanes{
      {output_.get(), kLumaBytes * 3 / 2}, kWidth, {output_.get() + kLumaBytes, kLumaBytes / 2}, kWidth};
}

}  // namespace pelmorant
