#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/settings/BubbleSettings.h"

namespace pelmorant {

// One row of the Bubble's menu: a command (its id, its text with "&" before the access key,
// whether it shows a check) or a separator (id 0).
struct BubbleMenuItem {
  std::int32_t Id = 0;
  std::string Text;
  bool Checked = false;

  bool IsSeparator() const { return Id == 0; }
  friend bool operator==(const BubbleMenuItem&, const BubbleMenuItem&) = default;
};

namespace BubbleMenu {

inline constexpr std::int32_t kCircle = 1;
inline constexpr std::int32_t kRoundedSquare = 2;
inline constexpr std::int32_t kMirror = 3;
inline constexpr std::int32_t kHide = 4;
inline constexpr std::int32_t kRecord = 5;
inline constexpr std::int32_t kSnapToCorner = 6;
inline constexpr std::int32_t kStopSharing = 8;

// The shapes, mirror and snapping with their checks, the recording command ("&Stop recording"
// while recording, else "Record &screen…"), "Stop sh&aring" while there is a badge, and hiding.
std::vector<BubbleMenuItem> Items(const BubbleSettings& settings, bool recording, bool sharing);

}  // namespace BubbleMenu
}  // namespace pelmorant
