#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/ink/InkPoint.h"

namespace pelmorant {

// A rectangle in the unit of the points it is used with. Where one is optional the system holds
// an absent value, never an empty rectangle as a marker.
struct InkRect {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;

  // All four edges belong to the rectangle; a NaN coordinate on either side gives false.
  bool Contains(InkPoint point) const {
    return X <= point.X && point.X <= X + Width && Y <= point.Y && point.Y <= Y + Height;
  }

  static constexpr std::string_view kRecordName = "InkRect";
  static constexpr std::string_view kMemberNames[] = {"X", "Y", "Width", "Height"};
  auto Members() const { return std::tie(X, Y, Width, Height); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const InkRect& a, const InkRect& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
