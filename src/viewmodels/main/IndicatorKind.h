#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// What meeting apps see, as the main window, the title bar and the tray icon show it.
enum class IndicatorKind : std::int32_t {
  Live = 0,
  StandIn = 1,
  Switching = 2,
  CameraUnavailable = 3,
};

template <>
struct EnumMembers<IndicatorKind> {
  static constexpr std::pair<IndicatorKind, std::string_view> All[] = {
      {IndicatorKind::Live, "Live"},
      {IndicatorKind::StandIn, "StandIn"},
      {IndicatorKind::Switching, "Switching"},
      {IndicatorKind::CameraUnavailable, "CameraUnavailable"},
  };
};

}  // namespace pelmorant
