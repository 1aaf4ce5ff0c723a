#include "platform/ffmpeg/JpegEncoding.h"

#include <new>

#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {
namespace {

// The encoder's quantiser scale: 2 is near the top of mjpeg's quality range.
constexpr int kJpegQuantiser = 2;

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* bgra, std::int32_t stride, std::int32_t width,
                                     std::int32_t height) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) CheckFfmpeg(AVERROR_ENCODER_NOT_FOUND, "avcodec_find_encoder");
  const AvCodecContextPtr encoder(avcodec_alloc_context3(codec));
  const AvFramePtr picture(av_frame_alloc());
  const AvPacketPtr packet(av_packet_alloc());
  if (!encoder || !picture || !packet) throw std::bad_alloc();
  encoder->width = width;
  encoder->height = height;
  encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
  encoder->color_range = AVCOL_RANGE_JPEG;
  encoder->time_base = AVRational{1, 25};
  encoder->flags |= AV_CODEC_FLAG_QSCALE;
  encoder->global_quality = FF_QP2LAMBDA * kJpegQuantiser;
  CheckFfmpeg(avcodec_open2(encoder.get(), codec, nullptr), "avcodec_open2");
  picture->format = AV_PIX_FMT_YUVJ420P;
  picture->width = width;
  picture->height = height;
  picture->quality = encoder->global_quality;
  CheckFfmpeg(av_frame_get_buffer(picture.get(), 0), "av_frame_get_buffer");
  const SwsContextPtr scaler(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUVJ420P,
                                            SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler) CheckFfmpeg(AVERROR(EINVAL), "sws_getContext");
  const std::uint8_t* const planes[] = {bgra};
  const int strides[] = {stride};
  sws_scale(scaler.get(), planes, strides, 0, height, picture->data, picture->linesize);
  CheckFfmpeg(avcodec_send_frame(encoder.get(), picture.get()), "avcodec_send_frame");
  CheckFfmpeg(avcodec_send_frame(encoder.get(), nullptr), "avcodec_send_frame");
  CheckFfmpeg(avcodec_receive_packet(encoder.get(), packet.get()), "avcodec_receive_packet");
  return std::vector<std::uint8_t>(packet->data, packet->data + packet->size);
}

}  // namespace pelmorant
