#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// What a Screen Ink window (or the set of them) has started.
enum class ScreenInkMode : std::int32_t {
  Off = 0,
  Draw = 1,
  Whiteboard = 2,
};

template <>
struct EnumMembers<ScreenInkMode> {
  static constexpr std::pair<ScreenInkMode, std::string_view> All[] = {
      {ScreenInkMode::Off, "Off"}, {ScreenInkMode::Draw, "Draw"}, {ScreenInkMode::Whiteboard, "Whiteboard"}};
};

}  // namespace pelmorant
