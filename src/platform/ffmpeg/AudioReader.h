#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegHandles.h"

struct SwrContext;

namespace pelmorant {

// Decodes the first audio stream of a media file buffer by buffer into signed 16-bit interleaved
// stereo at 48,000 Hz, converted and resampled with libswresample. One thread at a time calls it.
class AudioReader {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 2;

  // Throws MediaOpenError: step Open when the file is no media, Stream when it has no audio
  // stream, Decoder when FFmpeg cannot decode it.
  explicit AudioReader(const std::filesystem::path& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  // The next converted samples (two per frame; valid until the next call), or an empty span once
  // the stream has ended, also on every later call. A failing FFmpeg call throws PlatformError.
  std::span<const std::int16_t> Read();

  // When the first decoded sample sounds, in 100-ns ticks from the start of the file (its time
  // stamp less the file's start time); nothing before a buffer with a time stamp was read.
  std::optional<std::int64_t> FirstSampleTime() const { return firstSampleTime_; }

 private:
  // Converts the decoded buffer in `decoded_` (or, with none, what the converter still holds).
  std::span<const std::int16_t> Convert(const AVFrame* decoded);
  void NoteFirstSampleTime(const AVFrame& decoded);

  DecodedStream stream_;
  AvFramePtr decoded_;
  SwrContext* converter_ = nullptr;
  std::vector<std::int16_t> samples_;
  std::optional<std::int64_t> firstSampleTime_;
  bool ended_ = false;
};

}  // namespace pelmorant
