#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"

namespace pelmorant {

// One pen stroke of a drawing on the camera picture, in pixels of the 1920x1080 output frame.
// Equal strokes share their point list (compared by identity); two NaN widths count as equal.
struct DrawStroke {
  using PointList = std::shared_ptr<const std::vector<InkPoint>>;

  InkColor Color = InkColor::Red;
  // Pen width in output pixels.
  float Width = 0;
  // In drawing order; never null.
  PointList Points = std::make_shared<const std::vector<InkPoint>>();

  static constexpr std::string_view kRecordName = "DrawStroke";
  static constexpr std::string_view kMemberNames[] = {"Color", "Width", "Points"};
  auto Members() const { return std::tie(Color, Width, Points); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const DrawStroke& a, const DrawStroke& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
