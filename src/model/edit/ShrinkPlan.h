#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// The size and video bit rate an export is made at in place of the project's own: both sides
// even and at least 2.
struct ShrinkPlan {
  std::int32_t Width = 2;
  std::int32_t Height = 2;
  std::uint32_t VideoBitrate = 0;

  static constexpr std::string_view kRecordName = "ShrinkPlan";
  static constexpr std::string_view kMemberNames[] = {"Width", "Height", "VideoBitrate"};
  auto Members() const { return std::tie(Width, Height, VideoBitrate); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ShrinkPlan& a, const ShrinkPlan& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
