#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// One ring of a click wave at one moment.
struct WaveRing {
  // In surface pixels.
  float Radius = 0;
  // From 0 (invisible) to 1 (opaque), applied to the wave's colour.
  float Alpha = 0;

  static constexpr std::string_view kRecordName = "WaveRing";
  static constexpr std::string_view kMemberNames[] = {"Radius", "Alpha"};
  auto Members() const { return std::tie(Radius, Alpha); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const WaveRing& a, const WaveRing& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
