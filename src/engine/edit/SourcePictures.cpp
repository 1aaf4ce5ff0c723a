/*
 * Opens a video through a TimedVideoReader and walks its pictures one at a time, turning reader
 * failures into InvalidDataError sentences that name the file. A successful Next settles the
 * current picture's time and duration, from the list given to UseTimes where it reaches that far
 * and from the reader otherwise. Time, Duration and ConvertNv12 then concern that picture until
 * the next call, so Next must come first.
 */
#include "engine/edit/SourcePictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "model/core/InvalidDataError.h"
#include "model/time/Ticks.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/TimedVideoReader.h"

namespace pelmorant {
namespace {

[[noreturn]] void ThrowReadingFailed(const std::string& name, std::string_view step, int code) {
  throw InvalidDataError("Reading " + name + " failed (" + std::string(step) + "): " + FfmpegDescription(code));
}

}  // namespace

SourcePictures::SourcePictures(const std::filesystem::path& path, std::string name) : name_(std::move(name)) {
  try {
    reader_ = std::make_unique<TimedVideoReader>(path);
  } catch (const MediaOpenError& error) {
    switch (error.Step()) {
      case MediaOpenStep::Open:
        if (error.Call() == "avformat_find_stream_info")
          ThrowReadingFailed(name_, "reading its video type", error.Code());
        throw InvalidDataError("FFmpeg cannot open " + name_ + " as a video: " + FfmpegDescription(error.Code()));
      case MediaOpenStep::Stream:
        throw InvalidDataError(name_ + " has no video: " + FfmpegDescription(error.Code()));
      case MediaOpenStep::Decoder:
        ThrowReadingFailed(name_, "decoding it to NV12", error.Code());
    }
    throw;
  }
}

SourcePictures::~SourcePictures() = default;

std::vector<SampleTime> SourcePictures::ReadTimes(const std::filesystem::path& path, const std::string& name) {
  try {
    return ReadSampleTimes(path);
  } catch (const MediaOpenError& error) {
    ThrowReadingFailed(name, error.Step() == MediaOpenStep::Open ? "opening it" : "choosing its video", error.Code());
  } catch (const PlatformError& error) {
    ThrowReadingFailed(name, "reading its times", error.Code());
  }
}

const VideoStreamFacts& SourcePictures::Facts() const { return reader_->Facts(); }

VideoColours SourcePictures::ConvertedColours() const { return reader_->ConvertedColours(); }

// This and RateDenominator test the same field, so the pair is either wholly the stream's or 30/1,
// with no mixture of the two.
std::int32_t SourcePictures::RateNumerator() const { return Facts().RateDenominator > 0 ? Facts().RateNumerator : 30; }

std::int32_t SourcePictures::RateDenominator() const {
  return Facts().RateDenominator > 0 ? Facts().RateDenominator : 1;
}

// 30000/1001 is 29.97 and gives 30; 1/10 would round to 0 and is raised to 1.
std::int32_t SourcePictures::WholeRate() const {
  return std::max(1, static_cast<std::int32_t>(std::lround(double(RateNumerator()) / double(RateDenominator()))));
}

// The product is formed in 64 bits before dividing: 1001 x 10,000,000 / 30000 gives 333,666 ticks,
// the fraction dropped.
std::int64_t SourcePictures::DefaultDuration() const {
  return std::int64_t{RateDenominator()} * kTicksPerSecond / RateNumerator();
}

bool SourcePictures::Next() {
  try {
    if (!reader_->Next()) return false;
  } catch (const PlatformError& error) {
    if (error.Call() == "av_read_frame")
      ThrowReadingFailed(name_, "reading frame " + std::to_string(count_ + 1), error.Code());
    throw InvalidDataError("Decoding " + name_ + " failed after " + std::to_string(count_) + " frames (" +
                           FfmpegDescription(error.Code()) + ").");
  }
  // Both values are taken before time_ changes; they are 0 on the first call, so a first picture
  // without a time starts at 0.
  const std::int64_t previousEnd = time_ + duration_;
  // The floor for the new time: after a picture at 1000, another at 1000 or earlier is moved to
  // 1001, while a negative first time becomes 0.
  const std::int64_t previousTime = time_;
  std::int64_t time = reader_->Time().value_or(previousEnd);
  std::int64_t duration = reader_->Duration() > 0 ? reader_->Duration() : DefaultDuration();
  // count_ is still the number of earlier pictures here, so the first picture takes entry 0;
  // pictures past the list's end keep the reader's times.
  if (std::size_t(count_) < times_.size()) {
    const SampleTime& sample = times_[std::size_t(count_)];
    time = sample.Time;
    if (sample.Duration > 0) duration = sample.Duration;
  }
  // A writer takes each picture after the one before, from time 0 on.
  time_ = std::max(time, count_ > 0 ? previousTime + 1 : 0);
  duration_ = duration;
  ++count_;
  return true;
}

std::int32_t SourcePictures::PictureWidth() const { return reader_->PictureWidth(); }

std::int32_t SourcePictures::PictureHeight() const { return reader_->PictureHeight(); }

void SourcePictures::ConvertNv12(std::span<std::uint8_t> destination, std::int32_t width, std::int32_t height) {
  reader_->ConvertNv12(destination, width, height);
}

}  // namespace pelmorant
