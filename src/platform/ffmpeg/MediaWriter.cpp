#include "platform/ffmpeg/MediaWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/FfmpegError.h"

namespace pelmorant {
namespace {

// Creates the file, refusing one that exists unless it is to be replaced, with the error as
// FFmpeg codes it.
void CreateWriterFile(const std::filesystem::path& path, bool replace) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL) | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int code = errno;
    throw PlatformError("open", AVERROR(code), SystemMessage(code));
  }
  ::close(fd);
}

void ThrowIfNull(const void* object, const char* call) {
  if (!object) throw PlatformError(call, AVERROR(ENOMEM), FfmpegMessage(AVERROR(ENOMEM)));
}

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr int kSoundRate = 48'000;
constexpr std::int64_t kFragmentMicroseconds = 1'000'000;

}  // namespace

VideoEncoderKind PreferredEncoderKind() {
  AVBufferRef* device = nullptr;
  if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) {
    return VideoEncoderKind::Software;
  }
  av_buffer_unref(&device);
  return VideoEncoderKind::Hardware;
}

MediaWriter::MediaWriter(const std::filesystem::path& path, VideoEncoderKind kind, const VideoEncoding& encoding)
    : kind_(kind), encoding_(encoding) {
  CreateWriterFile(path, encoding.ReplaceFile);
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
  encoder_->time_base = encoding_.TickTimes ? AVRational{1, int(kTicksPerSecond)} : AVRational{1, encoding_.FrameRate};
  encoder_->framerate = AVRational{encoding_.FrameRate, 1};
  encoder_->sample_aspect_ratio = AVRational{1, 1};
  encoder_->field_order = AV_FIELD_PROGRESSIVE;
  encoder_->bit_rate = encoding_.BitRate;
  encoder_->pix_fmt = AV_PIX_FMT_NV12;
  if (encoding_.PeakConstrained) encoder_->rc_max_rate = encoding_.BitRate;
  // Frames at given times are decoded in the order they were written: without reordering no
  // frame is decoded before time 0, so the file's first frame shows at time 0.
  if (encoding_.TickTimes) encoder_->max_b_frames = 0;
  if (encoding_.Bt709) {
    encoder_->color_range = AVCOL_RANGE_MPEG;
    encoder_->color_primaries = AVCOL_PRI_BT709;
    encoder_->color_trc = AVCOL_TRC_BT709;
    encoder_->colorspace = AVCOL_SPC_BT709;
    encoder_->chroma_sample_location = AVCHROMA_LOC_LEFT;
  }
  if (encoding_.Colours) {
    encoder_->colorspace = static_cast<AVColorSpace>(encoding_.Colours->Matrix);
    encoder_->color_range = static_cast<AVColorRange>(encoding_.Colours->Range);
    encoder_->color_primaries = static_cast<AVColorPrimaries>(encoding_.Colours->Primaries);
    encoder_->color_trc = static_cast<AVColorTransferCharacteristic>(encoding_.Colours->Transfer);
  }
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
    if (encoding_.PeakConstrained) CheckFfmpeg(av_opt_set(encoder_->priv_data, "rc_mode", "VBR", 0), "av_opt_set");
  } else {
    if (encoding_.PeakConstrained) encoder_->rc_buffer_size = int(std::min<std::int64_t>(encoding_.BitRate, INT32_MAX));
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
  if (encoding_.Rotation != 0) {
    auto* matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(stream_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    ThrowIfNull(matrix, "av_stream_new_side_data");
    // Set this way round, the MP4 file reads back as turned clockwise by Rotation (its rotate tag).
    av_display_rotation_set(matrix, double(encoding_.Rotation));
  }
  if (encoding_.Sound) OpenSound();
  CheckFfmpeg(avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE), "avio_open");
  AVDictionary* options = nullptr;
  if (encoding_.Fragmented) {
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set_int(&options, "frag_duration", kFragmentMicroseconds, 0);
    // Each fragment reaches the file as soon as it is complete.
    output_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    output_->flush_packets = 1;
  }
  // Video waits at most a fragment's time for sound to interleave with.
  if (encoding_.Sound) output_->max_interleave_delta = kFragmentMicroseconds;
  const int header = avformat_write_header(output_, &options);
  av_dict_free(&options);
  CheckFfmpeg(header, "avformat_write_header");
  picture_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  ThrowIfNull(picture_.get(), "av_frame_alloc");
  ThrowIfNull(packet_.get(), "av_packet_alloc");
  picture_->format = AV_PIX_FMT_NV12;
  picture_->width = encoding_.Width;
  picture_->height = encoding_.Height;
  CheckFfmpeg(av_frame_get_buffer(picture_.get(), 0), "av_frame_get_buffer");
}

void MediaWriter::OpenSound() {
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec) {
    throw PlatformError("avcodec_find_encoder_by_name", AVERROR_ENCODER_NOT_FOUND,
                        FfmpegMessage(AVERROR_ENCODER_NOT_FOUND));
  }
  soundEncoder_.reset(avcodec_alloc_context3(codec));
  ThrowIfNull(soundEncoder_.get(), "avcodec_alloc_context3");
  soundEncoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  soundEncoder_->sample_rate = kSoundRate;
  soundEncoder_->bit_rate = encoding_.SoundBitRate;
  soundEncoder_->time_base = AVRational{1, kSoundRate};
  av_channel_layout_default(&soundEncoder_->ch_layout, 2);
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) soundEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  CheckFfmpeg(avcodec_open2(soundEncoder_.get(), codec, nullptr), "avcodec_open2");
  soundStream_ = avformat_new_stream(output_, nullptr);
  ThrowIfNull(soundStream_, "avformat_new_stream");
  CheckFfmpeg(avcodec_parameters_from_context(soundStream_->codecpar, soundEncoder_.get()),
              "avcodec_parameters_from_context");
  soundStream_->time_base = soundEncoder_->time_base;
  soundFrame_.reset(av_frame_alloc());
  ThrowIfNull(soundFrame_.get(), "av_frame_alloc");
  soundFrame_->format = AV_SAMPLE_FMT_FLTP;
  soundFrame_->sample_rate = kSoundRate;
  soundFrame_->nb_samples = soundEncoder_->frame_size;
  CheckFfmpeg(av_channel_layout_copy(&soundFrame_->ch_layout, &soundEncoder_->ch_layout), "av_channel_layout_copy");
  CheckFfmpeg(av_frame_get_buffer(soundFrame_.get(), 0), "av_frame_get_buffer");
  // A second of sound is the most that waits between two writes.
  waitingLeft_.reserve(kSoundRate);
  waitingRight_.reserve(kSoundRate);
}

std::string MediaWriter::Description() const {
  return std::string(kind_ == VideoEncoderKind::Hardware ? "hardware" : "software") + " (" + encoderName_ + ")";
}

std::string MediaWriter::RateControl() const {
  return "rate control mode " + std::to_string(encoder_->rc_max_rate > 0 ? 1 : 2) + ", mean " +
         std::to_string(encoder_->bit_rate) + ", max " + std::to_string(encoder_->rc_max_rate);
}

void MediaWriter::Write(std::span<const std::uint8_t> nv12, std::int64_t index) { Submit(nv12, index); }

void MediaWriter::WriteAt(std::span<const std::uint8_t> nv12, std::int64_t time, std::int64_t duration) {
  if (!encoding_.TickTimes) throw std::logic_error("This writer takes frame indices.");
  pendingDurations_.emplace_back(time, duration);
  Submit(nv12, time);
}

void MediaWriter::Submit(std::span<const std::uint8_t> nv12, std::int64_t pts) {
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
  picture_->pts = pts;
  if (kind_ == VideoEncoderKind::Software) {
    Encode(encoder_.get(), stream_, picture_.get());
    return;
  }
  av_frame_unref(hardwarePicture_.get());
  CheckFfmpeg(av_hwframe_get_buffer(frames_.get(), hardwarePicture_.get(), 0), "av_hwframe_get_buffer");
  CheckFfmpeg(av_hwframe_transfer_data(hardwarePicture_.get(), picture_.get(), 0), "av_hwframe_transfer_data");
  hardwarePicture_->pts = pts;
  Encode(encoder_.get(), stream_, hardwarePicture_.get());
}

void MediaWriter::WriteSound(std::span<const std::int16_t> stereo, std::int64_t time) {
  if (!soundEncoder_) throw std::logic_error("This writer has no sound stream.");
  const std::int64_t start = (time * kSoundRate + kTicksPerSecond / 2) / kTicksPerSecond;
  if (start > soundPosition_) {
    waitingLeft_.resize(waitingLeft_.size() + std::size_t(start - soundPosition_), 0.0f);
    waitingRight_.resize(waitingRight_.size() + std::size_t(start - soundPosition_), 0.0f);
    soundPosition_ = start;
  }
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
    waitingLeft_.push_back(float(stereo[i]) / 32768.0f);
    waitingRight_.push_back(float(stereo[i + 1]) / 32768.0f);
  }
  soundPosition_ += std::int64_t(stereo.size() / 2);
  EncodeWaitingSound(false);
}

void MediaWriter::EncodeWaitingSound(bool last) {
  const std::size_t frameSize = std::size_t(soundEncoder_->frame_size);
  std::size_t used = 0;
  while (waitingLeft_.size() - used >= frameSize || (last && waitingLeft_.size() > used)) {
    const std::size_t count = std::min(frameSize, waitingLeft_.size() - used);
    CheckFfmpeg(av_frame_make_writable(soundFrame_.get()), "av_frame_make_writable");
    soundFrame_->nb_samples = int(count);
    std::memcpy(soundFrame_->data[0], waitingLeft_.data() + used, count * sizeof(float));
    std::memcpy(soundFrame_->data[1], waitingRight_.data() + used, count * sizeof(float));
    soundFrame_->pts = soundEncoded_;
    soundEncoded_ += std::int64_t(count);
    used += count;
    Encode(soundEncoder_.get(), soundStream_, soundFrame_.get());
  }
  waitingLeft_.erase(waitingLeft_.begin(), waitingLeft_.begin() + std::ptrdiff_t(used));
  waitingRight_.erase(waitingRight_.begin(), waitingRight_.begin() + std::ptrdiff_t(used));
}

void MediaWriter::Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
  CheckFfmpeg(avcodec_send_frame(encoder, frame), "avcodec_send_frame");
  for (;;) {
    const int received = avcodec_receive_packet(encoder, packet_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    CheckFfmpeg(received, "avcodec_receive_packet");
    if (stream == stream_ && encoding_.TickTimes) {
      const auto pending = std::ranges::find(pendingDurations_, packet_->pts, &std::pair<std::int64_t, std::int64_t>::first);
      if (pending != pendingDurations_.end()) {
        packet_->duration = pending->second;
        pendingDurations_.erase(pending);
      }
    }
    // The sound encoder's first packet only primes it and ends at time 0: the file's streams would
    // have to shift to hold it, so it is left out and every stream starts at 0.
    if (stream == soundStream_ && packet_->pts + packet_->duration <= 0) {
      av_packet_unref(packet_.get());
      continue;
    }
    if (packet_->duration == 0) packet_->duration = 1;  // one frame, in the encoder's time base
    av_packet_rescale_ts(packet_.get(), encoder->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    CheckFfmpeg(av_interleaved_write_frame(output_, packet_.get()), "av_interleaved_write_frame");
  }
}

void MediaWriter::Finish() {
  if (finished_) return;
  Encode(encoder_.get(), stream_, nullptr);
  if (soundEncoder_) {
    EncodeWaitingSound(true);
    Encode(soundEncoder_.get(), soundStream_, nullptr);
  }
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
