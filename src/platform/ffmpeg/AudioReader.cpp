/*
 * Decodes an audio stream and hands it out block by block as interleaved 16-bit stereo at kRate.
 * Read pulls frames from stream_, notes the first timestamp and passes each frame to Convert,
 * which sets up the resampler on first use. At the end of the stream the resampler is drained
 * once, and later reads return an empty span.
 */
#include "platform/ffmpeg/AudioReader.h"

#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/FfmpegTicks.h"

namespace pelmorant {

namespace {


}  // namespace

AudioReader::AudioReader(const std::filesystem::path& path)
    : stream_(path, AVMEDIA_TYPE_AUDIO), decoded_(av_frame_alloc()) {
  if (!decoded_) throw std::bad_alloc();
}

AudioReader::~AudioReader() { swr_free(&converter_); }

std::span<const std::int16_t> AudioReader::Read() {
  while (!ended_) {
    if (stream_.Receive(*decoded_)) {
      NoteFirstSampleTime(*decoded_);
      const std::span<const std::int16_t> converted = Convert(decoded_.get());
      av_frame_unref(decoded_.get());
      // The resampler may hold back its input and return nothing yet; an empty span would tell the
      // caller the stream has ended, so the loop goes on.
      if (!converted.empty()) return converted;
    } else {
      ended_ = true;
      // Without a converter no frame was decoded, and Convert would have no frame to take its
      // input format from.
      if (converter_) return Convert(nullptr);  // the resampler's tail
    }
  }
  return {};
}

// The returned span points into samples_ and is overwritten by the next call. A null frame flushes
// what the resampler still holds.
std::span<const std::int16_t> AudioReader::Convert(const AVFrame* decoded) {
  if (!converter_) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Only read, though FFmpeg 5.1 declares the layouts writable.
    auto* layout = const_cast<AVChannelLayout*>(&decoded->ch_layout);
    CheckFfmpeg(swr_alloc_set_opts2(&converter_, &stereo, AV_SAMPLE_FMT_S16, kRate, layout,
                                    static_cast<AVSampleFormat>(decoded->format), decoded->sample_rate, 0, nullptr),
                "swr_alloc_set_opts2");
    // Mono sound goes to both channels at full level, as the capture path copies it (FFmpeg's
    // own matrix lowers a lone channel by 3 dB when spreading it).
    if (decoded->ch_layout.nb_channels == 1) {
      static constexpr double kMonoToBoth[] = {1.0, 1.0};
      CheckFfmpeg(swr_set_matrix(converter_, kMonoToBoth, 1), "swr_set_matrix");
    }
    CheckFfmpeg(swr_init(converter_), "swr_init");
  }
  const int inputFrames = decoded ? decoded->nb_samples : 0;
  // An upper bound that includes buffered samples; the span is cut to the frames actually written.
  const int room = CheckFfmpeg(swr_get_out_samples(converter_, inputFrames), "swr_get_out_samples");
  samples_.resize(std::size_t(room) * kChannels);
  auto* output = reinterpret_cast<std::uint8_t*>(samples_.data());
  const int frames = CheckFfmpeg(
      swr_convert(converter_, &output, room, decoded ? const_cast<const std::uint8_t**>(decoded->extended_data) : nullptr,
                  inputFrames),
      "swr_convert");
  return std::span<const std::int16_t>(samples_.data(), std::size_t(frames) * kChannels);
}

void AudioReader::NoteFirstSampleTime(const AVFrame& decoded) {
  // Frames without a timestamp are passed over, so the first one that carries a timestamp sets the
  // value.
  if (firstSampleTime_ || decoded.best_effort_timestamp == AV_NOPTS_VALUE) return;
  firstSampleTime_ = av_rescale_q(decoded.best_effort_timestamp, stream_.Stream().time_base, kTickTimeBase) -
                     StartTicks(stream_.Input());
}

}  // namespace pelmorant
