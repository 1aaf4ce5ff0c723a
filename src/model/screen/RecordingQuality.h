#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// The recorder's quality, which sets the bit rate (numbered apart from the stored ScreenQuality).
enum class RecordingQuality : std::int32_t { Balanced = 0, Small = 1, High = 2 };

template <>
struct EnumMembers<RecordingQuality> {
  static constexpr std::pair<RecordingQuality, std::string_view> All[] = {{RecordingQuality::Balanced, "Balanced"},
                                                                          {RecordingQuality::Small, "Small"},
                                                                          {RecordingQuality::High, "High"}};
};

}  // namespace pelmorant
