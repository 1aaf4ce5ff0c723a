/*
 * Renders a project to a video file on the pool, frame by frame. ExportAsync wraps the blocking
 * Export, which builds the composition, derives the encoder settings, opens the writer and lets
 * RenderInto feed it pictures and sound in step. Platform errors of the writer and the renderer
 * are turned into readable sentences on the way out. Failure and cancellation take the same path:
 * the output is deleted first, then the exception goes on to the caller.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/edit/CompositionRenderer.h"
#include "engine/edit/EditEngine.h"
#include "engine/edit/EncodeFailure.h"
#include "model/core/Cancellation.h"
#include "model/edit/Timeline.h"
#include "model/screen/ScreenRecordingQuality.h"
#include "model/time/Ticks.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/MediaWriter.h"

namespace pelmorant {
namespace {

// Marked noreturn so that OpenWriter may end in a call to it without returning a value.
[[noreturn]] void ThrowEncodeFailure(const PlatformError& error) {
  throw std::runtime_error(std::string("the video could not be encoded (") + EncodeFailureReason(error) + ")");
}

struct ExportSettings {
  PixelSize Size;
  VideoEncoding Video;
};

ExportSettings SettingsFor(const Project& project, const EditComposition& composition, RecordingQuality quality,
                           std::int32_t framesPerSecond, const std::optional<ShrinkPlan>& plan) {
  ExportSettings settings;
  settings.Size = plan ? PixelSize{plan->Width, plan->Height} : composition.FrameSize;
  settings.Video.Width = settings.Size.Width;
  settings.Video.Height = settings.Size.Height;
  settings.Video.FrameRate = framesPerSecond;
  settings.Video.Bt709 = true;
  settings.Video.ReplaceFile = true;
  settings.Video.BitRate =
      plan ? plan->VideoBitrate
           : ScreenRecordingQuality::Bitrate(quality, settings.Size.Width, settings.Size.Height, framesPerSecond);
  // Without a plan even a silent project gets a sound track; a plan drops it to save the bits.
  settings.Video.Sound = !plan || Timeline::HasSound(project);
  settings.Video.SoundBitRate = plan ? 128'000 : 192'000;
  return settings;
}

std::unique_ptr<MediaWriter> OpenWriter(const std::filesystem::path& path, const ExportSettings& settings) {
  try {
    return std::make_unique<MediaWriter>(path, PreferredEncoderKind(), settings.Video);
  } catch (const PlatformError& error) {
    // These calls fail on the output file itself, so the message names the path; other failures
    // are blamed on the encoder.
    if (error.Call() == "open" || error.Call() == "avio_open") {
      // FFmpeg reports a system error as a negated errno, so the sign is turned back to look up
      // its text.
      throw std::runtime_error("Could not create " + path.string() + ": " + SystemMessage(-error.Code()));
    }
    ThrowEncodeFailure(error);
  }
}

// Renders every frame and its sound into the writer.
void RenderInto(MediaWriter& writer, CompositionRenderer& renderer, const ExportSettings& settings, TimeSpan duration,
                std::int32_t framesPerSecond, const Percent& percent, const std::stop_token& cancellation) {
  // Rounds up so that a started frame is still rendered: 1.01 s at 30 frames per second is 30.3
  // frames and gives 31. A zero duration gives none.
  const std::int64_t frames = (duration.count() * framesPerSecond + kTicksPerSecond - 1) / kTicksPerSecond;
  Nv12Image picture(settings.Size.Width, settings.Size.Height);
  std::vector<float> sound;
  std::vector<std::int16_t> stereo;
  for (std::int64_t n = 0; n < frames; ++n) {
    ThrowIfCancellationRequested(cancellation);
    // The time is computed from n and not summed up, so rounding doesn't build up over a long
    // video.
    renderer.RenderPicture(TimeSpan(n * kTicksPerSecond / framesPerSecond), picture);
    writer.Write(picture.Bytes(), n);
    if (settings.Video.Sound) {
      // A frame's end is the next frame's first sample, so none is lost or doubled when the rates
      // don't divide evenly. At 48,000 samples and 9 frames per second, the first three frames
      // take 5333, 5333 and 5334.
      const std::int64_t first = n * CompositionRenderer::kSampleRate / framesPerSecond;
      const std::int64_t end = (n + 1) * CompositionRenderer::kSampleRate / framesPerSecond;
      sound.resize(std::size_t(end - first) * CompositionRenderer::kChannels);
      renderer.RenderSound(first, sound);
      stereo.resize(sound.size());
      // Scales to 16 bits symmetrically: 1.0 becomes 32767 and -1.0 becomes -32767.
      std::transform(sound.begin(), sound.end(), stereo.begin(),
                     [](float sample) { return std::int16_t(std::lround(sample * 32767.0f)); });
      writer.WriteSound(stereo, first * kTicksPerSecond / CompositionRenderer::kSampleRate);
    }
    // Counts the frame just written, so the last one reports 100.
    percent.Report(100.0 * double(n + 1) / double(frames));
  }
  // Reached only when all frames are written; an exception skips it and leaves an unfinished file
  // for ExportAsync to delete.
  writer.Finish();
}

void Export(const Project& project, const std::filesystem::path& path, RecordingQuality quality,
            std::int32_t framesPerSecond, const FractionProgress& progress, const std::stop_token& cancellation,
            const std::optional<ShrinkPlan>& plan) {
  // Stays outside the try below, so its messages about unreadable footage reach the caller
  // unchanged.
  EditComposition composition = EditEngine::BuildComposition(project);
  const ExportSettings settings = SettingsFor(project, composition, quality, framesPerSecond, plan);
  // Must be read before the composition is moved into the renderer.
  const TimeSpan duration = composition.Duration();
  // Building may have taken a while; a cancellation in that time ends the job before the writer
  // touches the output.
  ThrowIfCancellationRequested(cancellation);
  std::unique_ptr<MediaWriter> writer = OpenWriter(path, settings);
  CompositionRenderer renderer(std::move(composition), settings.Size);
  try {
    RenderInto(*writer, renderer, settings, duration, framesPerSecond, Percent(progress), cancellation);
  } catch (const PlatformError& error) {
    ThrowEncodeFailure(error);
  }
}

}  // namespace

Task<void> EditEngine::ExportAsync(Project project, std::filesystem::path path, RecordingQuality quality,
                                   std::int32_t framesPerSecond, FractionProgress progress,
                                   std::stop_token cancellation, std::optional<ShrinkPlan> plan, IExecutor& pool,
                                   IClock& clock) {
  // The rate is a divisor in RenderInto. A bad one is refused before the cleanup applies, so a
  // file already at the path stays.
  if (framesPerSecond <= 0) throw std::invalid_argument("framesPerSecond");
  co_await ResumeOn(pool);
  // C++ allows no co_await inside a catch block, so the exception is kept here until the deletion
  // has been awaited. By then the writer, a local of Export, is already destroyed.
  std::exception_ptr failure;
  try {
    Export(project, path, quality, framesPerSecond, progress, cancellation, plan);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A named task: g++ 12 may destroy temporaries of a co_await twice.
    Task<void> deletion = TryDeleteAsync(path, clock, pool);
    co_await std::move(deletion);
    std::rethrow_exception(failure);
  }
}

}  // namespace pelmorant
