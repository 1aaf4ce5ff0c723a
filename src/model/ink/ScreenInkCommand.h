#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// A Screen Ink command from a hotkey or a button; the same numbers are the kinds of the command
// message a Screen Ink window receives.
enum class ScreenInkCommand : std::int32_t {
  Draw = 0,
  Whiteboard = 1,
  ClickWave = 2,
  Stop = 3,
  WriteText = 4,
  CaptureText = 5,
  CancelCapture = 6,
  Snapshot = 7,
  ChoosePart = 8,
};

template <>
struct EnumMembers<ScreenInkCommand> {
  static constexpr std::pair<ScreenInkCommand, std::string_view> All[] = {
      {ScreenInkCommand::Draw, "Draw"},
      {ScreenInkCommand::Whiteboard, "Whiteboard"},
      {ScreenInkCommand::ClickWave, "ClickWave"},
      {ScreenInkCommand::Stop, "Stop"},
      {ScreenInkCommand::WriteText, "WriteText"},
      {ScreenInkCommand::CaptureText, "CaptureText"},
      {ScreenInkCommand::CancelCapture, "CancelCapture"},
      {ScreenInkCommand::Snapshot, "Snapshot"},
      {ScreenInkCommand::ChoosePart, "ChoosePart"}};
};

}  // namespace pelmorant
