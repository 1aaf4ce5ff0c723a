#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// The box of a picture, in picture pixels, that the area removal model sees.
struct AreaBox {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  static constexpr std::string_view kRecordName = "AreaBox";
  static constexpr std::string_view kMemberNames[] = {"X", "Y", "Width", "Height"};
  auto Members() const { return std::tie(X, Y, Width, Height); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AreaBox& a, const AreaBox& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
