#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// The colour controls of the base picture. Brightness, Contrast and Saturation act in
// -100..100 and Sharpen in 0..100; values outside act as the range's end. All zero and not
// greyscale is neutral.
struct PhotoAdjustments {
  std::int32_t Brightness = 0;
  std::int32_t Contrast = 0;
  std::int32_t Saturation = 0;
  std::int32_t Sharpen = 0;
  bool Grayscale = false;

  bool IsNeutral() const { return *this == PhotoAdjustments{}; }

  static constexpr std::string_view kRecordName = "PhotoAdjustments";
  static constexpr std::string_view kMemberNames[] = {"Brightness", "Contrast", "Saturation", "Sharpen", "Grayscale"};
  auto Members() const { return std::tie(Brightness, Contrast, Saturation, Sharpen, Grayscale); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoAdjustments& a, const PhotoAdjustments& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
