/*
 * Shrinks a video by decoding, scaling and encoding its pictures again, with its sound alongside.
 * ShrinkAsync moves to the pool first; ShrinkOnPool then reads the source's facts, makes a plan
 * from them and hands VideoShrink::EncodeAsync a callback that performs one ShrinkRun per call. A
 * run opens its own reader, writer and sound copy, so no reading position carries over from an
 * earlier run. The facts, plan and run live in ShrinkOnPool's coroutine frame, where the run's
 * references stay valid until encoding ends.
 */
#include "engine/edit/VideoShrinker.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/edit/EncodeFailure.h"
#include "engine/edit/JobCleanup.h"
#include "engine/edit/ProgressSteps.h"
#include "engine/edit/SourcePictures.h"
#include "model/core/Cancellation.h"
#include "model/core/FileNotFoundError.h"
#include "model/core/InvalidDataError.h"
#include "model/frames/Nv12Image.h"
#include "model/time/Ticks.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/AudioReader.h"
#include "platform/ffmpeg/MediaFacts.h"
#include "platform/ffmpeg/MediaWriter.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kShrunkSoundBitrate = 128'000;

// What planning a shrink needs of its source.
struct ShrinkSource {
  std::string Name;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t RateNumerator = 30;
  std::int32_t RateDenominator = 1;
  std::int32_t Rotation = 0;
  // The container's length; 0 when it has none or only an estimate from the bit rate.
  std::int64_t Duration = 0;
  bool HasSound = false;
  std::int64_t Bytes = 0;
};

ShrinkSource ReadShrinkSource(const std::filesystem::path& path) {
  ShrinkSource source;
  source.Name = path.filename().string();
  std::error_code missing;
  // This overload returns false instead of throwing, so a path that cannot be examined is also
  // reported as not found.
  if (!std::filesystem::exists(path, missing)) throw FileNotFoundError("File not found: " + path.string());
  MediaFacts facts;
  try {
    facts = ReadMediaFacts(path);
  } catch (const MediaOpenError&) {
    // Leads to the same refusal as a file without video, instead of showing the open error.
    facts.HasVideo = false;
  }
  if (!facts.HasVideo || facts.Width == 0 || facts.Height == 0) {
    throw InvalidDataError(source.Name + " has no video Pelmorant can read");
  }
  const SourcePictures pictures(path, source.Name);
  source.Width = pictures.Facts().Width;
  source.Height = pictures.Facts().Height;
  source.RateNumerator = pictures.RateNumerator();
  source.RateDenominator = pictures.RateDenominator();
  source.Rotation = pictures.Facts().Rotation;
  source.Duration = facts.DurationIsEstimate ? 0 : facts.Duration;
  source.HasSound = facts.HasAudio;
  source.Bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  return source;
}

// Copies the source's sound into the writer as far as the pictures have come.
class SoundCopy {
 public:
  SoundCopy(const std::filesystem::path& path, IVideoFileWriter& writer) : reader_(path), writer_(writer) {}

  // Copies the sound that starts before `until` (100-ns ticks).
  void Until(std::int64_t until) {
    // Before the first read the position is 0, so a first buffer is read and written even when it
    // starts later than `until`; after that, sound starting at 5,000,000 ticks waits for the
    // pictures to pass that time.
    while (!ended_ && Position() < until) {
      const std::span<const std::int16_t> samples = reader_.Read();
      if (samples.empty()) {
        ended_ = true;
        return;
      }
      if (!start_) start_ = reader_.FirstSampleTime().value_or(0);
      writer_.WriteSound(samples, Position());
      // Interleaved values become samples per channel: 2,048 values of stereo count as 1,024.
      written_ += std::int64_t(samples.size()) / AudioReader::kChannels;
    }
  }

  void Rest() { Until(std::numeric_limits<std::int64_t>::max()); }

 private:
  // Computed from the total count rather than by adding rounded steps, so rounding does not build
  // up: 1,024 samples give 213,333 ticks and 48,000 give exactly 10,000,000.
  std::int64_t Position() const { return start_.value_or(0) + written_ * kTicksPerSecond / AudioReader::kRate; }

  AudioReader reader_;
  IVideoFileWriter& writer_;
  std::optional<std::int64_t> start_;
  std::int64_t written_ = 0;
  bool ended_ = false;
};

VideoEncoding ShrinkEncoding(const ShrinkSource& source, const SourcePictures& pictures, const ShrinkPlan& plan) {
  VideoEncoding encoding;
  encoding.Width = plan.Width;
  encoding.Height = plan.Height;
  encoding.FrameRate = pictures.WholeRate();
  encoding.BitRate = plan.VideoBitrate;
  encoding.TickTimes = true;
  encoding.Colours = pictures.ConvertedColours();
  encoding.Rotation = source.Rotation;
  encoding.Sound = source.HasSound;
  encoding.SoundBitRate = kShrunkSoundBitrate;
  encoding.ReplaceFile = true;
  return encoding;
}

// One run: every picture scaled to the plan's size and the sound, into `output`.
struct ShrinkRun {
  const std::filesystem::path& SourcePath;
  const std::filesystem::path& Output;
  const ShrinkSource& Source;
  const FractionProgress& Progress;
  const std::stop_token& Cancellation;
  const VideoWriterFactory& Writers;
  bool Hardware = false;

  void Transcode(const ShrinkPlan& plan) const {
    SourcePictures pictures(SourcePath, Source.Name);
    const std::unique_ptr<IVideoFileWriter> writer = Writers(Output, Hardware, ShrinkEncoding(Source, pictures, plan));
    // Declared after the writer it refers to, so it is destroyed before it.
    std::optional<SoundCopy> sound;
    if (Source.HasSound) sound.emplace(SourcePath, *writer);
    Nv12Image picture(plan.Width, plan.Height);
    ProgressSteps steps(Progress, Source.Duration);
    steps.Reached(0);
    for (;;) {
      ThrowIfCancellationRequested(Cancellation);
      if (!pictures.Next()) break;
      pictures.ConvertNv12(picture.Bytes(), plan.Width, plan.Height);
      writer->WriteAt(picture.Bytes(), pictures.Time(), pictures.Duration());
      const std::int64_t end = pictures.Time() + pictures.Duration();
      // Sound follows each picture up to its end, which keeps the two streams close together as
      // they are written.
      if (sound) sound->Until(end);
      steps.Reached(end);
    }
    if (pictures.Count() == 0) throw InvalidDataError(Source.Name + " has no video frames.");
    // Sound that goes on after the last picture is still copied.
    if (sound) sound->Rest();
    ThrowIfCancellationRequested(Cancellation);
    writer->Finish();
    steps.Done();
  }
};

// The run is passed by pointer and must outlive the task. Only a PlatformError is reworded, so
// cancellation and source problems reach the caller as they are.
Task<void> TranscodeShrinkRun(const ShrinkRun* run, ShrinkPlan plan) {
  try {
    run->Transcode(plan);
  } catch (const PlatformError& error) {
    throw std::runtime_error(std::string("the video cannot be shrunk (") + EncodeFailureReason(error) + ")");
  }
  co_return;
}

// The shrink on a thread of `pool`, with the job types of this file in its frame.
Task<void> ShrinkOnPool(std::filesystem::path source, std::filesystem::path output, ShrinkOptions options,
                        FractionProgress progress, std::stop_token cancellation, IExecutor& pool, IClock& clock,
                        VideoWriterFactory writers) {
  const ShrinkSource facts = ReadShrinkSource(source);
  // A size limit needs a length to spread the bytes over; without a limit a length of 0 is let
  // through.
  if (options.Megabytes && facts.Duration <= 0) {
    throw InvalidDataError("the length of " + facts.Name +
                           " cannot be read, so it cannot be fitted under a size; choose a Quality instead");
  }
  // Refusals up to this point lie outside the try below, so they leave `output` alone. The cast
  // comes before the division, keeping 30000/1001 at 29.97 rather than 29.
  const ShrinkPlan plan =
      VideoShrink::Plan(options, facts.Width, facts.Height, double(facts.RateNumerator) / facts.RateDenominator,
                        TimeSpan(facts.Duration), facts.HasSound, facts.Bytes);
  // The encoder kind is chosen once here, so a repeated run uses the same one.
  const ShrinkRun run{
      source, output, facts, progress, cancellation, writers, PreferredEncoderKind() == VideoEncoderKind::Hardware};
  std::exception_ptr failure;
  try {
    Task<void> encoding = VideoShrink::EncodeAsync(
        options, plan, output, [&run](ShrinkPlan runPlan) { return TranscodeShrinkRun(&run, runPlan); });
    co_await std::move(encoding);
    // A stop request that arrives after the last run's final check still counts, and the output
    // goes to the cleanup below.
    ThrowIfCancellationRequested(cancellation);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A named task: g++ 12 may destroy temporaries of a co_await twice.
    Task<void> cleanup = DeleteOutputAndRethrow(failure, output, clock, pool);
    co_await std::move(cleanup);
  }
}

}  // namespace

Task<void> VideoShrinker::ShrinkAsync(std::filesystem::path source, std::filesystem::path output, ShrinkOptions options,
                                      FractionProgress progress, std::stop_token cancellation, IExecutor& pool,
                                      IClock& clock, VideoWriterFactory writers) {
  co_await ResumeOn(pool);
  // A named task: g++ 12 may destroy temporaries of a co_await twice.
  Task<void> shrink = ShrinkOnPool(std::move(source), std::move(output), options, std::move(progress),
                                   std::move(cancellation), pool, clock, std::move(writers));
  co_await std::move(shrink);
}

}  // namespace pelmorant
