#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/ffmpeg/VideoStreamFacts.h"

namespace pelmorant {

enum class VideoEncoderKind {
  Hardware,  // h264_vaapi on the first VAAPI device
  Software,  // libx264
};

// The file a MediaWriter makes: H.264 of this size and rate at this average bit rate, every
// other setting at the encoder's default unless one of the switches below asks otherwise.
struct VideoEncoding {
  int Width = 1920;
  int Height = 1080;
  int FrameRate = 30;
  std::int64_t BitRate = 12'000'000;
  // Frames are written with WriteAt at times in 100-ns ticks rather than by index.
  bool TickTimes = false;
  // Fragmented MP4 (an empty index first, then self-contained fragments of at most 1 s, each
  // flushed to the file), so that a file cut short plays up to its last fragment.
  bool Fragmented = false;
  // The peak rate equals the average: libx264's VBV maximum and buffer are BitRate, VAAPI runs
  // VBR with BitRate as its maximum.
  bool PeakConstrained = false;
  // The stream is tagged BT.709 (matrix, primaries, transfer), limited range, left chroma siting.
  bool Bt709 = false;
  // A second stream of AAC sound (FFmpeg's "aac", 48 kHz stereo, SoundBitRate), written with WriteSound.
  bool Sound = false;
  std::int64_t SoundBitRate = 192'000;
  // The file is the job's own and replaces one of its name, rather than being refused.
  bool ReplaceFile = false;
  // The stream is tagged with this colour description (in place of Bt709's).
  std::optional<VideoColours> Colours;
  // The stream is shown turned clockwise by this many degrees (a display matrix on the stream).
  std::int32_t Rotation = 0;
};

// The encoder kind that this machine offers: Hardware when a VAAPI device opens, else Software.
VideoEncoderKind PreferredEncoderKind();

// Writes an MP4 file with one H.264 video stream from packed NV12 frames (the luma plane, then
// the interleaved chroma plane, rows Width bytes apart), and optionally one AAC sound stream.
// With Write, frame n is shown at n / FrameRate seconds and lasts one frame, whatever time it
// was written at; with WriteAt, at the given time for the given duration. Used by one thread at
// a time.
class MediaWriter {
 public:
  // Creates the file (an existing file is refused and left alone unless ReplaceFile) and starts the encoder. A
  // failure throws PlatformError with FFmpeg's negative error code (AVERROR) after the file
  // this call created has been removed again.
  MediaWriter(const std::filesystem::path& path, VideoEncoderKind kind, const VideoEncoding& encoding);
  // Closes the file; one that Finish did not complete stays as it is, incomplete.
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  VideoEncoderKind Kind() const { return kind_; }
  // FFmpeg's name of the encoder, e.g. "libx264".
  const std::string& EncoderName() const { return encoderName_; }
  // "hardware" or "software" + " (" + the encoder's name + ")".
  std::string Description() const;

  // Encodes frame `index`; `nv12` holds at least Width x Height x 3 / 2 bytes. A failing FFmpeg
  // call throws PlatformError.
  void Write(std::span<const std::uint8_t> nv12, std::int64_t index);

  // Encodes a frame shown at `time` for `duration` (100-ns ticks; TickTimes writers), times
  // increasing. Throws as Write does.
  void WriteAt(std::span<const std::uint8_t> nv12, std::int64_t time, std::int64_t duration);

  // Adds interleaved 16-bit stereo samples at 48 kHz placed at `time` (100-ns ticks) to the sound
  // stream (Sound writers). Sound is encoded in frames of the encoder's own length; a gap before
  // `time` is filled with silence, and samples that would start before the end of the previous
  // ones follow them directly. Throws as Write does.
  void WriteSound(std::span<const std::int16_t> stereo, std::int64_t time);

  // The encoder's rate control as opened: "rate control mode " + 1 (peak-constrained) or 2
  // (unconstrained) + ", mean " + the bit rate + ", max " + the peak rate (0: none).
  std::string RateControl() const;

  // Drains the encoder and writes the file's index: the file is complete after it.
  void Finish();

 private:
  void Open(const std::filesystem::path& path);
  void OpenSound();
  // Copies `nv12` into the picture and encodes it at `pts` in the encoder's time base.
  void Submit(std::span<const std::uint8_t> nv12, std::int64_t pts);
  // Sends `frame` (none: the end) to `encoder` and writes every packet it has ready.
  void Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame);
  // Encodes every whole sound frame waiting, and with `last` the rest too.
  void EncodeWaitingSound(bool last);
  void Close();

  VideoEncoderKind kind_;
  VideoEncoding encoding_;
  std::string encoderName_;
  AVFormatContext* output_ = nullptr;
  AVStream* stream_ = nullptr;
  AvCodecContextPtr encoder_;
  AvBufferPtr device_;
  AvBufferPtr frames_;
  AvFramePtr picture_;
  AvFramePtr hardwarePicture_;
  AvPacketPtr packet_;
  // Durations of the frames the encoder still holds, by their times (TickTimes writers).
  std::vector<std::pair<std::int64_t, std::int64_t>> pendingDurations_;
  AVStream* soundStream_ = nullptr;
  AvCodecContextPtr soundEncoder_;
  AvFramePtr soundFrame_;
  // Sound waiting for a whole encoder frame: left then right samples, as floats.
  std::vector<float> waitingLeft_;
  std::vector<float> waitingRight_;
  // Samples handed to the sound encoder plus those waiting: the next sample's position.
  std::int64_t soundPosition_ = 0;
  std::int64_t soundEncoded_ = 0;
  bool finished_ = false;
};

}  // namespace pelmorant
