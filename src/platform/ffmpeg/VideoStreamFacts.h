#pragma once

#include <cstdint>

namespace pelmorant {

// A video stream's colour description as FFmpeg numbers it (AVColorSpace, AVColorRange,
// AVColorPrimaries, AVColorTransferCharacteristic); the defaults say "unspecified".
struct VideoColours {
  std::int32_t Matrix = 2;
  std::int32_t Range = 0;
  std::int32_t Primaries = 2;
  std::int32_t Transfer = 2;

  friend bool operator==(const VideoColours&, const VideoColours&) = default;
};

// What a file's first video stream says of itself.
struct VideoStreamFacts {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // The stream's average frame rate; 0 when it has none.
  std::int32_t RateNumerator = 0;
  std::int32_t RateDenominator = 0;
  // Display rotation in degrees clockwise (0, 90, 180 or 270).
  std::int32_t Rotation = 0;
  VideoColours Colours;
};

// The time and duration of one compressed picture (100-ns ticks from the container's start; a
// duration of 0 when the file gives none).
struct SampleTime {
  std::int64_t Time = 0;
  std::int64_t Duration = 0;

  friend bool operator==(const SampleTime&, const SampleTime&) = default;
};

}  // namespace pelmorant
