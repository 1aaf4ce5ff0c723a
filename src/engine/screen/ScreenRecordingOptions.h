#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioEndpoint.h"
#include "model/core/PixelRect.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

class ScreenRecorder;

// What a screen recording records and where.
struct ScreenRecordingOptions {
  // The MP4 file to create; it must not exist.
  std::string Path;
  // 1 to 240.
  std::int32_t FramesPerSecond = 30;
  // The video bit rate, above zero.
  std::uint32_t BitsPerSecond = 0;
  std::optional<AudioCaptureOptions> Audio;
  // The part of the display to record, in the display's pixels; absent for a whole display or a window.
  std::optional<PixelRect> Part;
  // Overrides, absent by default: open the microphone, open the system sound, read the free
  // bytes of the recording's volume.
  AudioEndpointOpener OpenMicrophone;
  AudioEndpointOpener OpenSystemSound;
  std::function<std::int64_t()> ReadFreeSpace;

  bool HasAudio() const { return Audio && (Audio->Microphone || Audio->SystemSound); }
};

struct ScreenRecordingSummary {
  std::string Path;
  // Video frames written, repeats included.
  std::int64_t FramesWritten = 0;
  // The end of the last video frame written.
  TimeSpan Duration{};
  std::string Encoder;

  friend bool operator==(const ScreenRecordingSummary&, const ScreenRecordingSummary&) = default;
};

enum class ScreenRecordingStartFailure : std::int32_t {
  None = 0,
  Other = 1,
  MicrophoneAccessDenied = 2,
  NoMicrophone = 3,
  Microphone = 4,
  SystemSound = 5,
  DiskSpace = 6,
};

struct ScreenRecordingStartResult {
  std::shared_ptr<ScreenRecorder> Value;
  std::optional<std::string> Error;
  ScreenRecordingStartFailure Failure = ScreenRecordingStartFailure::None;

  bool Ok() const { return !Error; }
  static ScreenRecordingStartResult Fail(std::string error,
                                         ScreenRecordingStartFailure failure = ScreenRecordingStartFailure::Other) {
    return ScreenRecordingStartResult{.Value = nullptr, .Error = std::move(error), .Failure = failure};
  }
};

}  // namespace pelmorant
