#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// A width and a height in pixels.
struct PixelSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  static constexpr std::string_view kRecordName = "PixelSize";
  static constexpr std::string_view kMemberNames[] = {"Width", "Height"};
  auto Members() const { return std::tie(Width, Height); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PixelSize& a, const PixelSize& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
