#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// How a device stores one sample.
enum class SampleEncoding : std::int32_t { Float32 = 0, Int16 = 1, Int24 = 2, Int32 = 3 };

template <>
struct EnumMembers<SampleEncoding> {
  static constexpr std::pair<SampleEncoding, std::string_view> All[] = {{SampleEncoding::Float32, "Float32"},
                                                                        {SampleEncoding::Int16, "Int16"},
                                                                        {SampleEncoding::Int24, "Int24"},
                                                                        {SampleEncoding::Int32, "Int32"}};
};

// Bytes of one sample: 2 for Int16, 3 for Int24, else 4.
std::int32_t BytesPerSample(SampleEncoding encoding);

// A device's sample format: interleaved channels of one encoding.
struct PcmFormat {
  std::int32_t SampleRate = 0;
  std::int32_t Channels = 0;
  SampleEncoding Encoding = SampleEncoding::Float32;

  std::int32_t BytesPerSample() const { return pelmorant::BytesPerSample(Encoding); }

  // "48000 Hz, 2 ch, Float32".
  std::string ToString() const;

  friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

}  // namespace pelmorant
