#pragma once

#include <cstdint>
#include <span>

#include "model/audio/PcmFormat.h"

namespace pelmorant {

// Device samples to interleaved stereo floats (little-endian input).
struct PcmConverter {
  // Converts the whole frames of `data` into `stereo` and gives their number: mono is doubled,
  // channels past the second are left out. ArgumentError naming "format" for a format without
  // channels, naming "stereo" when it is too short.
  static std::int64_t ToStereo(std::span<const std::uint8_t> data, const PcmFormat& format, std::span<float> stereo);

  // One sample at the start of `bytes` as a float of full scale 1.
  static float Sample(std::span<const std::uint8_t> bytes, SampleEncoding encoding);
};

}  // namespace pelmorant
