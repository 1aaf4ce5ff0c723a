#pragma once

#include <cstdint>

#include "model/screen/RecordingQuality.h"

namespace pelmorant {

// Bit rates of recordings and the size they come to.
struct ScreenRecordingQuality {
  // Bits a second: the quality's rate for 1920 x 1080 (Balanced 6 Mbit/s, Small 3, High 12)
  // scaled by the pixel count, 1.5 times that above 30 fps; rounded halves to even, at least 1,
  // saturated. Width, height and fps must be above 0 (ArgumentError naming it); an unknown
  // quality is an ArgumentOutOfRangeError "Unknown recording quality." naming "quality".
  static std::uint32_t Bitrate(RecordingQuality quality, std::int32_t width, std::int32_t height, std::int32_t fps);

  // Bytes of ten minutes: the video at its bit rate plus 15 %, and the 192 kbit/s sound track
  // when `withSound`; rounded halves to even, saturated.
  static std::int64_t EstimateBytesPer10Minutes(RecordingQuality quality, std::int32_t width, std::int32_t height,
                                                std::int32_t fps, bool withSound);
};

}  // namespace pelmorant
