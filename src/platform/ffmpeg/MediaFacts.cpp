#include "platform/ffmpeg/MediaFacts.h"

#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {
namespace {

constexpr AVRational kMediaFactsTicks{1, 10'000'000};

void CheckMediaFactsStep(int result, const char* call) {
  if (result < 0) throw MediaOpenError(MediaOpenStep::Open, call, result);
}

}  // namespace

MediaFacts ReadMediaFacts(const std::filesystem::path& path) {
  AVFormatContext* opened = nullptr;
  CheckMediaFactsStep(avformat_open_input(&opened, path.c_str(), nullptr, nullptr), "avformat_open_input");
  const AvFormatInputPtr input(opened);
  CheckMediaFactsStep(avformat_find_stream_info(input.get(), nullptr), "avformat_find_stream_info");
  MediaFacts facts;
  if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
    facts.Duration = av_rescale_q(input->duration, AV_TIME_BASE_Q, kMediaFactsTicks);
  }
  facts.DurationIsEstimate = input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  if (input->start_time != AV_NOPTS_VALUE) {
    facts.StartTime = av_rescale_q(input->start_time, AV_TIME_BASE_Q, kMediaFactsTicks);
  }
  if (const int video = FirstStreamOf(*input, AVMEDIA_TYPE_VIDEO); video >= 0) {
    const AVStream& stream = *input->streams[video];
    facts.HasVideo = true;
    facts.Width = stream.codecpar->width;
    facts.Height = stream.codecpar->height;
    const AVRational rate = av_guess_frame_rate(input.get(), input->streams[video], nullptr);
    if (rate.num > 0 && rate.den > 0) {
      facts.FrameRateNumerator = rate.num;
      facts.FrameRateDenominator = rate.den;
    }
    facts.Rotation = ClockwiseRotation(stream);
  }
  facts.HasAudio = FirstStreamOf(*input, AVMEDIA_TYPE_AUDIO) >= 0;
  return facts;
}

}  // namespace pelmorant
