#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ffmpeg/VideoStreamFacts.h"

namespace pelmorant {

class TimedVideoReader;

// The pictures of a media job's source file in order, each with the time and duration it is
// written at, and the job's sentences for a source that cannot be read (InvalidDataError, with
// `name` for the file and FfmpegDescription for FFmpeg's code). One thread at a time uses it.
class SourcePictures {
 public:
  // Opens the file's first video stream: "FFmpeg cannot open " + name + " as a video: " + code,
  // name + " has no video: " + code, or "Reading " + name + " failed (" + step + "): " + code
  // with the step "reading its video type" or "decoding it to NV12".
  SourcePictures(const std::filesystem::path& path, std::string name);
  ~SourcePictures();
  SourcePictures(const SourcePictures&) = delete;
  SourcePictures& operator=(const SourcePictures&) = delete;

  // The times of every compressed picture of the file, sorted ("Reading " + name + " failed (" +
  // step + "): " + code with "opening it", "choosing its video" or "reading its times").
  static std::vector<SampleTime> ReadTimes(const std::filesystem::path& path, const std::string& name);

  const VideoStreamFacts& Facts() const;
  // The colour description of the converted pictures.
  VideoColours ConvertedColours() const;
  // The stream's average frame rate, else 30/1.
  std::int32_t RateNumerator() const;
  std::int32_t RateDenominator() const;
  // That rate rounded to whole frames a second, at least 1.
  std::int32_t WholeRate() const;
  // One frame at that rate, in 100-ns ticks (integer division).
  std::int64_t DefaultDuration() const;

  // Times that replace the pictures' own, in order, for as many pictures as there are times (a
  // time without a duration keeps the picture's).
  void UseTimes(std::vector<SampleTime> times) { times_ = std::move(times); }

  // Decodes the next picture; false once the stream has ended. Failures: "Reading " + name +
  // " failed (reading frame " + number + "): " + code when the file cannot be read, "Decoding "
  // + name + " failed after " + count + " frames (" + code + ")." when a picture cannot be decoded.
  bool Next();
  // The current picture's time and duration: its own, else one frame after the last; its
  // duration, else DefaultDuration. Times always increase.
  std::int64_t Time() const { return time_; }
  std::int64_t Duration() const { return duration_; }
  std::int32_t PictureWidth() const;
  std::int32_t PictureHeight() const;
  // How many pictures Next has given.
  std::int64_t Count() const { return count_; }

  // Converts the current picture into packed NV12 of width x height.
  void ConvertNv12(std::span<std::uint8_t> destination, std::int32_t width, std::int32_t height);

 private:
  std::string name_;
  std::unique_ptr<TimedVideoReader> reader_;
  std::vector<SampleTime> times_;
  std::int64_t time_ = 0;
  std::int64_t duration_ = 0;
  std::int64_t count_ = 0;
};

}  // namespace pelmorant
