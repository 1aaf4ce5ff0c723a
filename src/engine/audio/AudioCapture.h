#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/audio/AudioEndpoint.h"
#include "model/audio/AudioMixer.h"
#include "model/audio/AudioSourceStats.h"
#include "model/audio/LevelMeter.h"
#include "model/audio/LinearResampler.h"
#include "model/core/Event.h"
#include "model/core/Result.h"
#include "model/core/ValueRecord.h"
#include "model/time/PerformanceClock.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

struct AudioCaptureOptions {
  bool Microphone = false;
  bool SystemSound = false;
  std::optional<std::string> MicrophoneId;
  TimeSpan MicrophoneOffset{};
  TimeSpan SystemSoundOffset{};

  static constexpr std::string_view kRecordName = "AudioCaptureOptions";
  static constexpr std::string_view kMemberNames[] = {"Microphone", "SystemSound", "MicrophoneId", "MicrophoneOffset",
                                                      "SystemSoundOffset"};
  auto Members() const { return std::tie(Microphone, SystemSound, MicrophoneId, MicrophoneOffset, SystemSoundOffset); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AudioCaptureOptions& a, const AudioCaptureOptions& b) { return RecordEquals(a, b); }
};

struct AudioSourceSummary {
  std::string Name;
  std::string Format;
  AudioSourceStats Stats;
  TimeSpan MaxLateness{};
  std::optional<std::string> Lost;

  static constexpr std::string_view kRecordName = "AudioSourceSummary";
  static constexpr std::string_view kMemberNames[] = {"Name", "Format", "Stats", "MaxLateness", "Lost"};
  auto Members() const { return std::tie(Name, Format, Stats, MaxLateness, Lost); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AudioSourceSummary& a, const AudioSourceSummary& b) { return RecordEquals(a, b); }
};

struct AudioCaptureSummary {
  std::int64_t FramesEmitted = 0;
  std::int64_t SkippedFrames = 0;
  AudioSourceSummary Microphone;
  AudioSourceSummary SystemSound;

  static constexpr std::string_view kRecordName = "AudioCaptureSummary";
  static constexpr std::string_view kMemberNames[] = {"FramesEmitted", "SkippedFrames", "Microphone", "SystemSound"};
  auto Members() const { return std::tie(FramesEmitted, SkippedFrames, Microphone, SystemSound); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AudioCaptureSummary& a, const AudioCaptureSummary& b) { return RecordEquals(a, b); }
};

class AudioCapture;

struct AudioStartResult {
  std::shared_ptr<AudioCapture> Capture;
  std::optional<std::string> Error;
  AudioStartFailure Failure = AudioStartFailure::None;

  static AudioStartResult Fail(AudioStartFailure failure, std::string error) {
    return AudioStartResult{.Capture = nullptr, .Error = std::move(error), .Failure = failure};
  }
};

using AudioLog = std::function<void(const std::string&)>;

// Captures the microphone and the system sound on the thread "Pelmorant audio" and hands the mixed
// sound to its owner as 10 ms blocks of 48 kHz 16-bit stereo. A device that goes away is dropped
// and replaced by silence; the capture goes on. Events are raised on the audio thread.
class AudioCapture {
 public:
  // Opens the sources the options ask for (WasapiEndpoint) and starts.
  static AudioStartResult Start(const AudioCaptureOptions& options, AudioBlockHandler onBlock, AudioLog log);

  // Opens with the given openers (absent: that source is off) on the audio thread, waits until
  // they opened or failed, and returns the running capture or the failure.
  static AudioStartResult Start(AudioEndpointOpener microphone, AudioEndpointOpener systemSound,
                                AudioBlockHandler onBlock, AudioLog log, TimeSpan microphoneOffset,
                                TimeSpan systemSoundOffset);

  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // Stops the thread (once; later calls give the same result) and sums up the capture, or gives
  // the thread's failure. Called from the capture's own events it throws std::logic_error.
  Result<AudioCaptureSummary> Stop();

  Event<AudioSource, std::string> SourceLost;
  Event<float> MicrophoneLevel;
  Event<std::string> Failed;

 private:
  class Source;

  AudioCapture(std::array<AudioEndpointOpener, 2> openers, AudioBlockHandler onBlock, AudioLog log,
               std::array<std::int64_t, 2> offsets);

  void Run();
  void Open();
  void Loop();
  void Drain();
  void CloseSources();
  void SignalOpened();
  void WriteLog(const std::string& text) const;
  template <typename... Args>
  void Raise(const Event<Args...>& event, const Args&... args) const;
  AudioSourceSummary Summarize(AudioSource kind) const;

  PerformanceClock clock_;
  std::array<AudioEndpointOpener, 2> openers_;
  std::array<std::int64_t, 2> offsets_;
  std::array<std::unique_ptr<Source>, 2> sources_;
  AudioBlockHandler onBlock_;
  AudioLog log_;
  std::optional<AudioMixer> mixer_;
  std::optional<AudioStartResult> startFailure_;
  std::optional<std::string> failure_;

  std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  bool opened_ = false;
  bool stopRequested_ = false;

  std::mutex stopMutex_;
  std::optional<Result<AudioCaptureSummary>> stopResult_;
  std::thread thread_;
};

}  // namespace pelmorant
