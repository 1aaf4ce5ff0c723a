#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/ink/ScreenInkCommand.h"
#include "model/ink/ScreenInkState.h"

namespace pelmorant {

// One command message to post to one Screen Ink window.
struct ScreenInkSend {
  std::int32_t Screen = 0;
  ScreenInkCommand Command = ScreenInkCommand::Draw;

  static constexpr std::string_view kRecordName = "ScreenInkSend";
  static constexpr std::string_view kMemberNames[] = {"Screen", "Command"};
  auto Members() const { return std::tie(Screen, Command); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenInkSend& a, const ScreenInkSend& b) { return RecordEquals(a, b); }
};

// Which windows a Screen Ink command reaches, in which order, and what the set of windows has
// started afterwards.
struct ScreenInkPlan {
  // The messages to post, in order.
  std::shared_ptr<const std::vector<ScreenInkSend>> Sends;
  ScreenInkState Next;

  // The decision as a pure function. `screens` counts the windows (monitors by left edge, then
  // top edge); `pointer` is the screen under the mouse and `typing` the one taking typed text,
  // each -1 for none. Without screens, or for a command out of range, nothing is sent and the
  // state stays.
  static ScreenInkPlan For(ScreenInkState state, ScreenInkCommand command, std::int32_t screens, std::int32_t pointer,
                           std::int32_t typing);

  static constexpr std::string_view kRecordName = "ScreenInkPlan";
  static constexpr std::string_view kMemberNames[] = {"Sends", "Next"};
  auto Members() const { return std::tie(Sends, Next); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenInkPlan& a, const ScreenInkPlan& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
