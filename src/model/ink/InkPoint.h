#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// A point of ink. Screen Ink counts it in pixels of one window's surface (origin at the top-left
// of its monitor); Markup Sessions in fractions of the shared picture (0 at the left or top edge,
// 1 at the right or bottom edge).
struct InkPoint {
  float X = 0;
  float Y = 0;

  static constexpr std::string_view kRecordName = "InkPoint";
  static constexpr std::string_view kMemberNames[] = {"X", "Y"};
  auto Members() const { return std::tie(X, Y); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const InkPoint& a, const InkPoint& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
