#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/time/TimeSpan.h"
#include "model/core/ValueRecord.h"
#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"

namespace pelmorant {

// One click wave: rings that grow from a point and fade.
struct ClickWave {
  // The centre of the rings, in surface pixels.
  InkPoint Center;
  InkColor Color = InkColor::Red;
  // When the wave started, on the Screen Ink clock.
  TimeSpan Started{};

  static constexpr std::string_view kRecordName = "ClickWave";
  static constexpr std::string_view kMemberNames[] = {"Center", "Color", "Started"};
  auto Members() const { return std::tie(Center, Color, Started); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ClickWave& a, const ClickWave& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
