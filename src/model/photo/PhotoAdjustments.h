#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ParallelRows.h"
#include "model/core/ValueRecord.h"
#include "model/photo/PhotoPixels.h"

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

  // The picture adjusted, rows in parallel on the pool: the picture itself when neutral. The
  // last result for each source array is kept, held only as long as that array lives, so
  // applying equal adjustments to the same picture again returns the very same result.
  PhotoPixels Apply(const PhotoPixels& picture, ThreadPool& pool = PixelPool()) const;

  // The picture adjusted afresh, kept nowhere: for a picture made for one use only.
  PhotoPixels Computed(const PhotoPixels& picture, ThreadPool& pool = PixelPool()) const;

  static constexpr std::string_view kRecordName = "PhotoAdjustments";
  static constexpr std::string_view kMemberNames[] = {"Brightness", "Contrast", "Saturation", "Sharpen", "Grayscale"};
  auto Members() const { return std::tie(Brightness, Contrast, Saturation, Sharpen, Grayscale); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoAdjustments& a, const PhotoAdjustments& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
