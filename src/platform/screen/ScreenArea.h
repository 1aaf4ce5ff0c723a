#pragma once

#include <algorithm>
#include <cstdint>

namespace pelmorant {

// An area of the screen in root coordinates.
struct ScreenArea {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// The squared distance from the point to the area (0 inside).
inline std::int64_t DistanceSquared(const ScreenArea& area, std::int64_t x, std::int64_t y) {
  const std::int64_t dx = std::max<std::int64_t>({area.X - x, 0, x - (std::int64_t{area.X} + area.Width - 1)});
  const std::int64_t dy = std::max<std::int64_t>({area.Y - y, 0, y - (std::int64_t{area.Y} + area.Height - 1)});
  return dx * dx + dy * dy;
}

}  // namespace pelmorant
