/*
 * Gives the times of a video's pictures in two ways, both counted from the container's start.
 * ReadSampleTimes walks the file's packets without a decoder, while TimedVideoReader decodes: Next
 * replaces the one current picture, and Time, Duration and ConvertNv12 then speak of that picture,
 * so Next must have returned true before them. Stream times are rescaled to ticks first and the
 * start is subtracted afterwards.
 */
#include "platform/ffmpeg/TimedVideoReader.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/InputFile.h"
#include "platform/ffmpeg/FfmpegTicks.h"

namespace pelmorant {
namespace {

std::int64_t Ticks(std::int64_t value, AVRational timeBase) { return av_rescale_q(value, timeBase, kTickTimeBase); }

void CheckSampleTimesStep(MediaOpenStep step, int result, const char* call) {
  if (result < 0) throw MediaOpenError(step, call, result);
}

}  // namespace

std::vector<SampleTime> ReadSampleTimes(const std::filesystem::path& path) {
  AVFormatContext* opened = nullptr;
  CheckSampleTimesStep(MediaOpenStep::Open, OpenInputFile(&opened, path),
                       "avformat_open_input");
  const AvFormatInputPtr input(opened);
  CheckSampleTimesStep(MediaOpenStep::Open, avformat_find_stream_info(input.get(), nullptr),
                       "avformat_find_stream_info");
  const int video = FirstStreamOf(*input, AVMEDIA_TYPE_VIDEO);
  // The result doubles as an error code: a negative one means there is no video stream and throws
  // here, before it could be used as an index.
  CheckSampleTimesStep(MediaOpenStep::Stream, video, "video stream");
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (static_cast<int>(i) != video) input->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVRational timeBase = input->streams[video]->time_base;
  const std::int64_t start = StartTicks(*input);
  const AvPacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  std::vector<SampleTime> times;
  for (;;) {
    const int read = av_read_frame(input.get(), packet.get());
    if (read == AVERROR_EOF) break;
    CheckFfmpeg(read, "av_read_frame");
    if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE) {
      // Only the time is shifted by the start, not the duration. With a 1/90000 time base and a
      // start of 10000000 ticks, pts 93000 becomes 10333333 - 10000000 = 333333.
      times.push_back(SampleTime{Ticks(packet->pts, timeBase) - start, Ticks(packet->duration, timeBase)});
    }
    av_packet_unref(packet.get());
  }
  // Packets arrive in decoding order, which differs from display order when the stream has
  // B-frames; equal times keep their file order.
  std::ranges::stable_sort(times, {}, &SampleTime::Time);
  return times;
}

TimedVideoReader::TimedVideoReader(const std::filesystem::path& path)
    : stream_(path, AVMEDIA_TYPE_VIDEO), picture_(av_frame_alloc()) {
  if (!picture_) throw std::bad_alloc();
  const AVStream& stream = stream_.Stream();
  const AVCodecParameters& parameters = *stream.codecpar;
  facts_.Width = parameters.width;
  facts_.Height = parameters.height;
  // An unknown rate, such as 0/0, leaves the default rate of the facts in place.
  if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) {
    facts_.RateNumerator = stream.avg_frame_rate.num;
    facts_.RateDenominator = stream.avg_frame_rate.den;
  }
  facts_.Rotation = ClockwiseRotation(stream);
  facts_.Colours = VideoColours{static_cast<std::int32_t>(parameters.color_space),
                                static_cast<std::int32_t>(parameters.color_range),
                                static_cast<std::int32_t>(parameters.color_primaries),
                                static_cast<std::int32_t>(parameters.color_trc)};
  startTime_ = StartTicks(stream_.Input());
}

VideoColours TimedVideoReader::ConvertedColours() const {
  VideoColours colours = facts_.Colours;
  bool fullRange = colours.Range == AVCOL_RANGE_JPEG;
  // Called for the flag alone: a yuvj format means full range even where the stream's range field
  // does not say so. Nv12Scaler::Scale decides the same way, which keeps the description in step
  // with the converted pixels.
  WithoutJpegRange(static_cast<AVPixelFormat>(stream_.Stream().codecpar->format), fullRange);
  if (fullRange) colours.Range = AVCOL_RANGE_MPEG;
  return colours;
}

bool TimedVideoReader::Next() {
  av_frame_unref(picture_.get());
  return stream_.Receive(*picture_);
}

std::optional<std::int64_t> TimedVideoReader::Time() const {
  if (picture_->best_effort_timestamp == AV_NOPTS_VALUE) return std::nullopt;
  return Ticks(picture_->best_effort_timestamp, stream_.Stream().time_base) - startTime_;
}

std::int64_t TimedVideoReader::Duration() const {
  return std::max<std::int64_t>(0, Ticks(picture_->pkt_duration, stream_.Stream().time_base));
}

void TimedVideoReader::ConvertNv12(std::span<std::uint8_t> destination, std::int32_t width, std::int32_t height) {
  const std::size_t lumaBytes = std::size_t(width) * std::size_t(height);
  // A 1920 x 1080 picture needs 2073600 + 1036800 = 3110400 bytes.
  if (destination.size() < lumaBytes * 3 / 2) throw std::invalid_argument("destination");
  // Only the output size matters here, since Nv12Scaler notices a changed input itself. Its
  // constructor rejects odd sizes with std::invalid_argument.
  if (!scaler_ || scaler_->Width() != width || scaler_->Height() != height) scaler_.emplace(width, height);
  const AVFrame& picture = *picture_;
  const std::uint8_t* const planes[] = {picture.data[0], picture.data[1], picture.data[2], picture.data[3]};
  scaler_->Scale(planes, picture.linesize, static_cast<AVPixelFormat>(picture.format), picture.width, picture.height,
                 picture.color_range == AVCOL_RANGE_JPEG, destination.data(), destination.data() + lumaBytes);
}

}  // namespace pelmorant
