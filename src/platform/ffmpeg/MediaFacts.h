#pragma once

#include <cstdint>
#include <filesystem>

namespace pelmorant {

// What a media file's container says about it, without decoding. Times are 100-ns ticks.
struct MediaFacts {
  // The container's duration; when DurationIsEstimate it was only guessed from the bit rate.
  std::int64_t Duration = 0;
  bool DurationIsEstimate = false;
  // When the container's first stream starts (later than 0 in transport streams and some
  // fragmented recordings); times into the file count from here.
  std::int64_t StartTime = 0;
  // A picture stream that is not an attached cover picture, with its size, frame rate (0/1 when
  // unknown) and display rotation in degrees clockwise (0, 90, 180 or 270).
  bool HasVideo = false;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t FrameRateNumerator = 0;
  std::int32_t FrameRateDenominator = 1;
  std::int32_t Rotation = 0;
  bool HasAudio = false;
  // The container is a still picture format (PNG, JPEG and FFmpeg's other image formats).
  bool IsStill = false;
  // FFmpeg has a decoder for the picture stream, and for the first sound stream.
  bool VideoDecodable = false;
  bool AudioDecodable = false;
};

// What a failed FFmpeg call means for the user: not allowed to read the file (EACCES, EPERM),
// no decoder for its format, or anything else.
enum class MediaErrorKind { NotAllowed, NoCodec, Other };
MediaErrorKind MediaErrorKindOf(int code);

// FFmpeg's codes for "no decoder for this stream" and "no stream of that kind".
int NoDecoderError();
int NoStreamError();

// Opens the file's container and reads its facts. Throws MediaOpenError (step Open) when the
// file is missing, unreadable or no media.
MediaFacts ReadMediaFacts(const std::filesystem::path& path);

}  // namespace pelmorant
