#include "platform/ffmpeg/DecodedStream.h"

#include <cerrno>
#include <cmath>
#include <new>

extern "C" {
#include <libavutil/display.h>
}

#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/InputFile.h"

namespace pelmorant {

MediaOpenError::MediaOpenError(MediaOpenStep step, const char* call, int code)
    : PlatformError(call, code, FfmpegMessage(code)), step_(step) {}

namespace {

int CheckedOpenStep(MediaOpenStep step, int result, const char* call) {
  if (result < 0) throw MediaOpenError(step, call, result);
  return result;
}

}  // namespace

int FirstStreamOf(const AVFormatContext& input, AVMediaType kind) {
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    if (stream.codecpar->codec_type == kind && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      return static_cast<int>(i);
    }
  }
  return AVERROR_STREAM_NOT_FOUND;
}

std::int32_t ClockwiseRotation(const AVStream& stream) {
  // FFmpeg gives the display matrix's rotation counter-clockwise.
  const auto* matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix) return 0;
  const double counterClockwise = av_display_rotation_get(matrix);
  if (std::isnan(counterClockwise)) return 0;
  const long quarterTurns = std::lround(-counterClockwise / 90.0);
  return static_cast<std::int32_t>(((quarterTurns % 4) + 4) % 4 * 90);
}

DecodedStream::DecodedStream(const std::filesystem::path& path, AVMediaType kind) {
  AVFormatContext* opened = nullptr;
  CheckedOpenStep(MediaOpenStep::Open, OpenInputFile(&opened, path),
                  "avformat_open_input");
  input_.reset(opened);
  CheckedOpenStep(MediaOpenStep::Open, avformat_find_stream_info(input_.get(), nullptr), "avformat_find_stream_info");
  const char* const streamCall = kind == AVMEDIA_TYPE_AUDIO ? "audio stream" : "video stream";
  streamIndex_ = CheckedOpenStep(MediaOpenStep::Stream, FirstStreamOf(*input_, kind), streamCall);
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex_) input_->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVCodecParameters& parameters = *input_->streams[streamIndex_]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  if (!codec) throw MediaOpenError(MediaOpenStep::Decoder, "avcodec_find_decoder", AVERROR_DECODER_NOT_FOUND);
  decoder_.reset(avcodec_alloc_context3(codec));
  packet_.reset(av_packet_alloc());
  if (!decoder_ || !packet_) throw std::bad_alloc();
  CheckedOpenStep(MediaOpenStep::Decoder, avcodec_parameters_to_context(decoder_.get(), &parameters),
                  "avcodec_parameters_to_context");
  decoder_->thread_count = 0;  // as many as the machine has
  CheckedOpenStep(MediaOpenStep::Decoder, avcodec_open2(decoder_.get(), codec, nullptr), "avcodec_open2");
}

bool DecodedStream::Receive(AVFrame& frame) {
  while (!ended_) {
    const int received = avcodec_receive_frame(decoder_.get(), &frame);
    if (received == AVERROR_EOF) {
      ended_ = true;
    } else if (received == AVERROR(EAGAIN)) {
      SendNextPacket();
    } else {
      CheckFfmpeg(received, "avcodec_receive_frame");
      return true;
    }
  }
  return false;
}

void DecodedStream::SeekTo(std::int64_t timestamp) {
  CheckFfmpeg(av_seek_frame(input_.get(), streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD), "av_seek_frame");
  avcodec_flush_buffers(decoder_.get());
  draining_ = false;
  ended_ = false;
}

void DecodedStream::SendNextPacket() {
  if (draining_) {
    // The decoder asks for more after it was told that the stream ended: nothing will come.
    ended_ = true;
    return;
  }
  for (;;) {
    const int read = av_read_frame(input_.get(), packet_.get());
    if (read == AVERROR_EOF) {
      draining_ = true;
      CheckFfmpeg(avcodec_send_packet(decoder_.get(), nullptr), "avcodec_send_packet");
      return;
    }
    CheckFfmpeg(read, "av_read_frame");
    if (packet_->stream_index != streamIndex_) {
      av_packet_unref(packet_.get());
      continue;
    }
    const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
    av_packet_unref(packet_.get());
    CheckFfmpeg(sent, "avcodec_send_packet");
    return;
  }
}

}  // namespace pelmorant
