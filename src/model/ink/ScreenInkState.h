#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/ink/ScreenInkMode.h"

namespace pelmorant {

// What the set of Screen Ink windows has started.
struct ScreenInkState {
  ScreenInkMode Mode = ScreenInkMode::Off;
  // The screen that shows the whiteboard; -1 when none.
  std::int32_t Whiteboard = -1;
  // A part of the screen is being chosen.
  bool Selecting = false;

  static constexpr std::string_view kRecordName = "ScreenInkState";
  static constexpr std::string_view kMemberNames[] = {"Mode", "Whiteboard", "Selecting"};
  auto Members() const { return std::tie(Mode, Whiteboard, Selecting); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenInkState& a, const ScreenInkState& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
