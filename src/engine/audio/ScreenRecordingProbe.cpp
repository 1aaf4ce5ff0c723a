/*
 * Decodes a media file's sound buffer by buffer and measures its level per window. SoundLevels
 * passes ReadAudio a handler that feeds the meter, and asks for the levels only after the whole
 * file is read, when the time of the first sample is known.
 */
#include "engine/audio/ScreenRecordingProbe.h"

#include "model/audio/SoundLevelMeter.h"
#include "model/core/Cancellation.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/AudioReader.h"
#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/MediaFoundation.h"

namespace pelmorant {

namespace {

// Shuts the media framework down on every way out of a reading.
struct ProbeMediaSession {
  ProbeMediaSession() { MediaFoundation::Startup(); }
  ~ProbeMediaSession() { MediaFoundation::Shutdown(); }
  ProbeMediaSession(const ProbeMediaSession&) = delete;
  ProbeMediaSession& operator=(const ProbeMediaSession&) = delete;
};

}  // namespace

Result<std::vector<float>> ScreenRecordingProbe::SoundLevels(const std::filesystem::path& path, TimeSpan window,
                                                             const std::stop_token& cancellation) {
  SoundLevelMeter meter(window);
  const AudioReading reading = ReadAudio(
      path, [&meter](std::span<const std::int16_t> samples) { meter.Add(samples); }, cancellation);
  // A file that fails halfway gives only the error; the levels measured so far are dropped.
  if (reading.Error) return Result<std::vector<float>>::Fail(*reading.Error);
  // With 100 ms windows and a first sample at 2,500,000 ticks (250 ms), two zero levels come
  // first.
  return Result<std::vector<float>>::Success(meter.Levels(TimeSpan(reading.FirstSampleTime)));
}

ScreenRecordingProbe::AudioReading ScreenRecordingProbe::ReadAudio(
    const std::filesystem::path& path, const std::function<void(std::span<const std::int16_t>)>& handler,
    const std::stop_token& cancellation) {
  // Made before the reader, so it ends after it: the framework shuts down only once the reader is
  // gone.
  const ProbeMediaSession session;
  const std::string name = path.filename().string();
  try {
    AudioReader reader(path);
    for (;;) {
      ThrowIfCancellationRequested(cancellation);
      const std::span<const std::int16_t> samples = reader.Read();
      // An empty buffer marks the end of the sound, so the handler never gets one.
      if (samples.empty()) break;
      handler(samples);
    }
    return AudioReading{.Error = std::nullopt, .FirstSampleTime = reader.FirstSampleTime().value_or(0)};
  } catch (const PlatformError& error) {
    // Only the open and stream steps have texts of their own; a failure at another step falls
    // through to the decoding message.
    if (const auto* refused = dynamic_cast<const MediaOpenError*>(&error)) {
      if (refused->Step() == MediaOpenStep::Open) {
        return AudioReading{.Error = "FFmpeg cannot open " + name + ": " + FfmpegDescription(refused->Code())};
      }
      if (refused->Step() == MediaOpenStep::Stream) return AudioReading{.Error = name + " has no audio track."};
    }
    return AudioReading{.Error = "Decoding the audio of " + name + " failed: " + error.what()};
  }
}

}  // namespace pelmorant
