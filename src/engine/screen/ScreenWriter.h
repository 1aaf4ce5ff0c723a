#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/screen/ScreenRecordingOptions.h"
#include "model/core/PixelSize.h"
#include "model/frames/Nv12Image.h"

namespace pelmorant {

// Where a screen recording's samples go: H.264 and, with sound, AAC in a fragmented MP4 file.
class IScreenWriter {
 public:
  virtual ~IScreenWriter() = default;
  // One video frame at `time` for `duration` (100-ns ticks from the recording's start). Throws on failure.
  virtual void WriteVideo(const Nv12Image& frame, std::int64_t time, std::int64_t duration) = 0;
  // One block of interleaved 16-bit stereo at 48 kHz placed at `time`. Throws on failure.
  virtual void WriteAudio(std::span<const std::int16_t> stereo, std::int64_t time) = 0;
  // Completes the file. Throws on failure.
  virtual void Finish() = 0;
  // "hardware" or "software" + " (" + the encoder's name + ")".
  virtual std::string Encoder() const = 0;
  // The opened encoder's rate control: "rate control mode M, mean B, max P".
  virtual std::string RateControl() const = 0;
};

// What a writer is made for: the file, the frame size and rate, the bit rate, whether it has sound.
struct ScreenWriterRequest {
  std::filesystem::path Path;
  PixelSize Size;
  std::int32_t FramesPerSecond = 30;
  std::uint32_t BitsPerSecond = 0;
  bool Sound = false;
};

// Makes a writer with the hardware or the software encoder; throws on failure and leaves no
// file behind then.
using ScreenWriterFactory = std::function<std::unique_ptr<IScreenWriter>(const ScreenWriterRequest&, bool hardware)>;

// Writers over FFmpeg (MediaWriter).
ScreenWriterFactory MediaScreenWriterFactory();

struct ScreenWriterResult {
  std::optional<std::string> Error;
  std::unique_ptr<IScreenWriter> Writer;
};

// One attempt: the writer, logged as "Screen recording encoder: " + description + ", WxH at F
// fps, " + its rate control + (", AAC 48 kHz stereo 192 kbps" or ", no audio"), or "Could not
// start the hardware (or software) encoder: " + the failure.
ScreenWriterResult TryCreateWriter(const ScreenWriterFactory& factory, const ScreenWriterRequest& request,
                                   bool hardware, const std::function<void(const std::string&)>& log);

}  // namespace pelmorant
