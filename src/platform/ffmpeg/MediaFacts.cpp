#include "platform/ffmpeg/MediaFacts.h"

#include <cerrno>
#include <string_view>

#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/ffmpeg/InputFile.h"
#include "platform/ffmpeg/FfmpegTicks.h"

namespace pelmorant {
namespace {

void CheckMediaFactsStep(int result, const char* call) {
  if (result < 0) throw MediaOpenError(MediaOpenStep::Open, call, result);
}

bool HasDecoder(const AVStream& stream) { return avcodec_find_decoder(stream.codecpar->codec_id) != nullptr; }

// FFmpeg reads still pictures through "image2" or one "<codec>_pipe" demuxer per format.
bool IsStillFormat(const AVInputFormat& format) {
  const std::string_view name = format.name ? format.name : "";
  return name == "image2" || name == "image2pipe" || name.ends_with("_pipe");
}

}  // namespace

MediaErrorKind MediaErrorKindOf(int code) {
  if (code == AVERROR(EACCES) || code == AVERROR(EPERM)) return MediaErrorKind::NotAllowed;
  if (code == AVERROR_DECODER_NOT_FOUND) return MediaErrorKind::NoCodec;
  return MediaErrorKind::Other;
}

int NoDecoderError() { return AVERROR_DECODER_NOT_FOUND; }

int NoStreamError() { return AVERROR_STREAM_NOT_FOUND; }

MediaFacts ReadMediaFacts(const std::filesystem::path& path) {
  AVFormatContext* opened = nullptr;
  CheckMediaFactsStep(OpenInputFile(&opened, path), "avformat_open_input");
  const AvFormatInputPtr input(opened);
  CheckMediaFactsStep(avformat_find_stream_info(input.get(), nullptr), "avformat_find_stream_info");
  MediaFacts facts;
  if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
    facts.Duration = av_rescale_q(input->duration, AV_TIME_BASE_Q, kTickTimeBase);
  }
  facts.DurationIsEstimate = input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  if (input->start_time != AV_NOPTS_VALUE) {
    facts.StartTime = av_rescale_q(input->start_time, AV_TIME_BASE_Q, kTickTimeBase);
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
    facts.VideoDecodable = HasDecoder(stream);
  }
  if (const int audio = FirstStreamOf(*input, AVMEDIA_TYPE_AUDIO); audio >= 0) {
    facts.HasAudio = true;
    facts.AudioDecodable = HasDecoder(*input->streams[audio]);
  }
  facts.IsStill = input->iformat && IsStillFormat(*input->iformat);
  return facts;
}

}  // namespace pelmorant
