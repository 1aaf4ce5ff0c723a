#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// A rectangle in doubles: crops and blur areas in canvas units, bounds in source pixels.
// Equal member by member, a NaN member equal to a NaN member.
struct PhotoRect {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;

  static constexpr std::string_view kRecordName = "PhotoRect";
  static constexpr std::string_view kMemberNames[] = {"X", "Y", "Width", "Height"};
  auto Members() const { return std::tie(X, Y, Width, Height); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoRect& a, const PhotoRect& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
