#include "platform/ffmpeg/BmpImage.h"

#include <cstring>

#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant::BmpImage {

void Decode(std::span<const std::uint8_t> file, std::int32_t width, std::int32_t height,
            std::vector<std::uint8_t>& bgra) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_BMP);
  if (codec == nullptr) throw PlatformError("avcodec_find_decoder", AVERROR_DECODER_NOT_FOUND, "no BMP decoder");
  const AvCodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) throw PlatformError("avcodec_alloc_context3", AVERROR(ENOMEM), FfmpegMessage(AVERROR(ENOMEM)));
  CheckFfmpeg(avcodec_open2(context.get(), codec, nullptr), "avcodec_open2");
  // The decoder reads the whole file as one packet, which FFmpeg wants padded.
  const AvPacketPtr packet(av_packet_alloc());
  const AvFramePtr frame(av_frame_alloc());
  if (!packet || !frame) throw PlatformError("av_packet_alloc", AVERROR(ENOMEM), FfmpegMessage(AVERROR(ENOMEM)));
  if (file.size() > static_cast<std::size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
    throw PlatformError("av_new_packet", AVERROR(EFBIG), FfmpegMessage(AVERROR(EFBIG)));
  }
  CheckFfmpeg(av_new_packet(packet.get(), static_cast<int>(file.size())), "av_new_packet");
  std::memcpy(packet->data, file.data(), file.size());
  CheckFfmpeg(avcodec_send_packet(context.get(), packet.get()), "avcodec_send_packet");
  CheckFfmpeg(avcodec_receive_frame(context.get(), frame.get()), "avcodec_receive_frame");
  if (frame->width != width || frame->height != height) {
    throw PlatformError("avcodec_receive_frame", AVERROR_INVALIDDATA, FfmpegMessage(AVERROR_INVALIDDATA));
  }
  const SwsContextPtr scaler(sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                                            AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler) throw PlatformError("sws_getContext", AVERROR(EINVAL), FfmpegMessage(AVERROR(EINVAL)));
  bgra.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::uint8_t* planes[4] = {bgra.data()};
  const int strides[4] = {width * 4};
  CheckFfmpeg(sws_scale(scaler.get(), frame->data, frame->linesize, 0, height, planes, strides), "sws_scale");
}

}  // namespace pelmorant::BmpImage
