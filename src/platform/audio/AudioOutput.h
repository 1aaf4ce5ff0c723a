#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct pa_stream;

namespace pelmorant {

class SoundServer;

// A playback stream of 48,000 Hz interleaved stereo floats on the sound server's default output,
// written in 10 ms blocks with about 100 ms queued ahead. It counts the frames written since the
// last flush, and how many of them the output has played. Only the thread that made it uses it
// (the stream's connection runs on that thread's own main loop).
class AudioOutput {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr int kBlockFrames = kRate / 100;

  // Connects to the sound server and opens the stream named `name`; throws SoundServerError
  // naming the failed call when there is no server or it refuses.
  explicit AudioOutput(const std::string& name);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // How many frames the stream takes now without waiting (runs the connection's due work first).
  std::int64_t WritableFrames();

  // Queues `samples` (frames x 2 floats) behind what is queued. Throws SoundServerError.
  void Write(std::span<const float> samples);

  // Drops everything queued and not yet played, and counts written and played frames from 0.
  void Flush();

  // The frames written since the last flush that the output has played, when the server's timing
  // is known.
  std::optional<std::int64_t> PlayedFrames() const;

 private:
  std::unique_ptr<SoundServer> server_;
  pa_stream* stream_ = nullptr;
  std::int64_t written_ = 0;
};

}  // namespace pelmorant
