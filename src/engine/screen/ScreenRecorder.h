#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioEndpoint.h"
#include "engine/screen/ScreenRecordingOptions.h"
#include "engine/screen/ScreenWriter.h"
#include "model/core/Event.h"
#include "model/core/Result.h"
#include "model/time/PerformanceClock.h"
#include "model/time/TimeSpan.h"
#include "platform/screen/CaptureItem.h"

namespace pelmorant {

// The capture item as the recorder uses it: its size now, whether it is minimised, and the
// start of its pictures, which stop when the returned handle is released. Tests give a fake.
struct ScreenCaptureTarget {
  std::function<CaptureSize()> Size;
  std::function<bool()> IsMinimised;
  std::function<std::shared_ptr<void>(CaptureFrameOptions)> StartFrames;

  static ScreenCaptureTarget Of(std::shared_ptr<CaptureItem> item);
};

// The recorder's clock, its pacing wait and its writers; tests script them.
struct ScreenRecorderSeams {
  PerformanceClock Clock = PerformanceClock::System();
  // Blocks the pacing thread for up to this many 100-ns ticks (default: a WaitableTimer).
  std::function<void(std::int64_t)> Wait;
  ScreenWriterFactory Writers = MediaScreenWriterFactory();
};

// The free space of a recording's volume: the error (absent on success), the volume's name and
// the free bytes.
struct ScreenFreeSpace {
  std::optional<std::string> Error;
  std::string Volume;
  std::int64_t FreeBytes = 0;
};

// Records one capture item (a display, a window or a part of a display) into a fragmented MP4
// file with H.264 video and, when asked, AAC sound from the microphone and the system sound.
// Captures arrive when the screen changes; the thread "Pelmorant screen recorder" turns them
// into one frame a period, which the thread "Pelmorant screen recording writer" encodes.
class ScreenRecorder {
 public:
  using Log = std::function<void(const std::string&)>;

  // Checks the options, then starts recording; never throws for the checks.
  static ScreenRecordingStartResult Start(std::shared_ptr<CaptureItem> item, const ScreenRecordingOptions& options,
                                          Log log);
  static ScreenRecordingStartResult Start(ScreenCaptureTarget target, const ScreenRecordingOptions& options, Log log,
                                          ScreenRecorderSeams seams);

  // Stops the recording when nobody did.
  ~ScreenRecorder();
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  // Raised at most once, when the recorder stops by itself, with the reason and the outcome.
  Event<std::string>& Stopped();
  // Raised when a sound source goes away; the recording goes on with silence for it.
  Event<std::string>& AudioSourceLost();
  // Every microphone level the sound capture reports, on the audio thread.
  Event<float>& MicrophoneLevel();

  bool HasStopped() const;
  TimeSpan Elapsed() const;
  // The video encoder's name.
  const std::string& Encoder() const;

  // Stops the recording if it still runs and returns the stored result; any thread, any number of times.
  Result<ScreenRecordingSummary> Stop();

  // True when `error` is a failed platform call (PlatformError or a type derived from it)
  // rather than a fault of the program.
  static bool IsInteropFailure(const std::exception& error);

  // The free space of the volume that holds `path` (its folder when it is none).
  static ScreenFreeSpace FreeSpace(const std::filesystem::path& path);

  // Deletes the file (a missing file is no error); a failure is logged.
  static void TryDelete(const std::filesystem::path& path, const Log& log);

  class State;

 private:
  explicit ScreenRecorder(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace pelmorant
