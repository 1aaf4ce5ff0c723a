#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "model/core/Result.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// Measures how loud a media file is over fixed windows, from its first sound stream. Keeps no
// state; any thread may call it, several at once.
class ScreenRecordingProbe {
 public:
  // What reading a file's sound gave: the error (absent on success) and when the first decoded
  // sample sounds, in 100-ns ticks (0 when the file yields no samples).
  struct AudioReading {
    std::optional<std::string> Error;
    std::int64_t FirstSampleTime = 0;
  };

  // One level per window in time order: a zero level for each whole window before the first
  // sample, then the RMS of each window (the last one partly filled when it holds samples). Fails
  // with ReadAudio's error. A negative window is an ArgumentOutOfRangeError ("window"). Blocks
  // while the whole file decodes; a stop of `cancellation` ends it with OperationCanceled.
  static Result<std::vector<float>> SoundLevels(const std::filesystem::path& path, TimeSpan window,
                                                const std::stop_token& cancellation = {});

  // Decodes the file's first sound stream and hands every buffer to `handler` as 16-bit
  // interleaved stereo at 48 kHz. Errors name the file without its folder: "FFmpeg cannot open
  // " + name + ": " + FFmpeg's description; name + " has no audio track."; "Decoding the audio
  // of " + name + " failed: " + message. Other exceptions (the handler's too) reach the caller.
  // `cancellation` is checked before every decoded buffer: a stop throws OperationCanceled.
  static AudioReading ReadAudio(const std::filesystem::path& path,
                                const std::function<void(std::span<const std::int16_t>)>& handler,
                                const std::stop_token& cancellation = {});
};

}  // namespace pelmorant
