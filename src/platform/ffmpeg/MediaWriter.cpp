#include "platform/ffmpeg/MediaWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/FfmpegError.h"

namespace pelmorant {
namespace {

// Creates the file, refusing one that exists, with the error as FFmpeg codes it.
void CreateExclusive(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int code = errno;
    throw PlatformError("open", AVERROR(code), SystemMessage(code));
  }
  ::close(fd);
}

void ThrowIfNull(const void* object, const char* call) {
  if (!object) throw PlatformError(call, AVERROR(ENOMEM), FfmpegMessage(AVERROR(ENOMEM)));
}

}  // namespace

MediaWriter::MediaWriter(const std::filesystem::path& path, VideoEncoderKind kind, const VideoEncoding& encoding)
    : kind_(kind), encoding_(encoding) {
  CreateExclusive(path);
  try {
    Open(path);
  } catch (...) {
    Close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
}

MediaWriter::~MediaWriter() { Close(); }

void MediaWriter::Open(const std::filesystem::path& path) {
  CheckFfmpeg(avformat_alloc_output_context2(&output_, nullptr, "mp4", path.c_str()), "avformat_alloc_output_context2");
  const bool hardware = kind_ == VideoEncoderKind::Hardware;
  const AVCodec* codec = avcodec_find_encoder_by_name(hardware ? "h264_vaapi" : "libx264");
  if (!codec) {
    throw PlatformError("avcodec_find_encoder_by_name", AVERROR_ENCODER_NOT_FOUND,
                        FfmpegMessage(AVERROR_ENCODER_NOT_FOUND));
  }
  encoderName_ = codec->name;
  encoder_.reset(avcodec_alloc_context3(codec));
  ThrowIfNull(encoder_.get(), "avcodec_alloc_context3");
  encoder_->width = encoding_.Width;
  encoder_->height = encoding_.Height;
  encoder_->time_base = AVRational{1, encoding_.FrameRate};
  encoder_->framerate = AVRational{encoding_.FrameRate, 1};
  encoder_->sample_aspect_ratio = AVRational{1, 1};
  encoder_->field_order = AV_FIELD_PROGRESSIVE;
  encoder_->bit_rate = encoding_.BitRate;
  encoder_->pix_fmt = AV_PIX_FMT_NV12;
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (hardware) {
    AVBufferRef* device = nullptr;
    CheckFfmpeg(av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0), "av_hwdevice_ctx_create");
    device_.reset(device);
    frames_.reset(av_hwframe_ctx_alloc(device_.get()));
    ThrowIfNull(frames_.get(), "av_hwframe_ctx_alloc");
    auto* frames = reinterpret_cast<AVHWFramesContext*>(frames_->data);
    frames->format = AV_PIX_FMT_VAAPI;
    frames->sw_format = AV_PIX_FMT_NV12;
    frames->width = encoding_.Width;
    frames->height = encoding_.Height;
    frames->initial_pool_size = 20;
    CheckFfmpeg(av_hwframe_ctx_init(frames_.get()), "av_hwframe_ctx_init");
    encoder_->pix_fmt = AV_PIX_FMT_VAAPI;
    encoder_->hw_frames_ctx = av_buffer_ref(frames_.get());
    ThrowIfNull(encoder_->hw_frames_ctx, "av_buffer_ref");
    hardwarePicture_.reset(av_frame_alloc());
    ThrowIfNull(hardwarePicture_.get(), "av_frame_alloc");
  } else {
    // Live frames come at 30 a second: the default preset needs more than a core for 1080p and
    // would make the recorder drop frames, so the software encoder trades a little size for speed.
    CheckFfmpeg(av_opt_set(encoder_->priv_data, "preset", "veryfast", 0), "av_opt_set");
  }
  CheckFfmpeg(avcodec_open2(encoder_.get(), codec, nullptr), "avcodec_open2");
  stream_ = avformat_new_stream(output_, nullptr);
  ThrowIfNull(stream_, "avformat_new_stream");
  CheckFfmpeg(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()), "avcodec_parameters_from_context");
  stream_->time_base = encoder_->time_base;
  stream_->avg_frame_rate = encoder_->framerate;
  CheckFfmpeg(avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE), "avio_open");
  CheckFfmpeg(avformat_write_header(output_, nullptr), "avformat_write_header");
  picture_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  ThrowIfNull(picture_.get(), "av_frame_alloc");
  ThrowIfNull(packet_.get(), "av_packet_alloc");
  picture_->format = AV_PIX_FMT_NV12;
  picture_->width = encoding_.Width;
  picture_->height = encoding_.Height;
  CheckFfmpeg(av_frame_get_buffer(picture_.get(), 0), "av_frame_get_buffer");
}

std::string MediaWriter::Description() const {
  return std::string(kind_ == VideoEncoderKind::Hardware ? "hardware" : "software") + " (" + encoderName_ + ")";
}

void MediaWriter::Write(std::span<const std::uint8_t> nv12, std::int64_t index) {
  const std::size_t width = std::size_t(encoding_.Width);
  const std::size_t height = std::size_t(encoding_.Height);
  if (nv12.size() < width * height * 3 / 2) throw std::invalid_argument("nv12");
  // The encoder may still hold the last picture's buffer: write into a free one.
  CheckFfmpeg(av_frame_make_writable(picture_.get()), "av_frame_make_writable");
  for (std::size_t y = 0; y < height; ++y) {
    std::memcpy(picture_->data[0] + y * std::size_t(picture_->linesize[0]), nv12.data() + y * width, width);
  }
  const std::uint8_t* chroma = nv12.data() + width * height;
  for (std::size_t y = 0; y < height / 2; ++y) {
    std::memcpy(picture_->data[1] + y * std::size_t(picture_->linesize[1]), chroma + y * width, width);
  }
  picture_->pts = index;
  if (kind_ == VideoEncoderKind::Software) {
    Encode(picture_.get());
    return;
  }
  av_frame_unref(hardwarePicture_.get());
  CheckFfmpeg(av_hwframe_get_buffer(frames_.get(), hardwarePicture_.get(), 0), "av_hwframe_get_buffer");
  CheckFfmpeg(av_hwframe_transfer_data(hardwarePicture_.get(), picture_.get(), 0), "av_hwframe_transfer_data");
  hardwarePicture_->pts = index;
  Encode(hardwarePicture_.get());
}

void MediaWriter::Encode(const AVFrame* frame) {
  CheckFfmpeg(avcodec_send_frame(encoder_.get(), frame), "avcodec_send_frame");
  for (;;) {
    const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    CheckFfmpeg(received, "avcodec_receive_packet");
    if (packet_->duration == 0) packet_->duration = 1;  // one frame, in the encoder's time base
    av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    CheckFfmpeg(av_interleaved_write_frame(output_, packet_.get()), "av_interleaved_write_frame");
  }
}

void MediaWriter::Finish() {
  if (finished_) return;
  Encode(nullptr);
  CheckFfmpeg(av_write_trailer(output_), "av_write_trailer");
  CheckFfmpeg(avio_closep(&output_->pb), "avio_closep");
  finished_ = true;
}

void MediaWriter::Close() {
  if (output_) {
    if (output_->pb) avio_closep(&output_->pb);
    avformat_free_context(output_);
    output_ = nullptr;
  }
}

}  // namespace pelmorant
