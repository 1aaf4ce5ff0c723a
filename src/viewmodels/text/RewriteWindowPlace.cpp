#include "viewmodels/text/RewriteWindowPlace.h"

#include <algorithm>
#include <limits>

namespace pelmorant {

namespace {

// How far the point lies outside `area`, squared; 0 inside.
std::int64_t DistanceSquared(const PixelRect& area, std::int64_t x, std::int64_t y) {
  const std::int64_t right = static_cast<std::int64_t>(area.X) + area.Width;
  const std::int64_t bottom = static_cast<std::int64_t>(area.Y) + area.Height;
  const std::int64_t dx = x < area.X ? area.X - x : x >= right ? x - right + 1 : 0;
  const std::int64_t dy = y < area.Y ? area.Y - y : y >= bottom ? y - bottom + 1 : 0;
  return dx * dx + dy * dy;
}

}  // namespace

PixelRect PlaceRewriteWindow(std::span<const RewriteScreen> screens, const std::optional<PixelRect>& source,
                             std::int32_t pointerX, std::int32_t pointerY, std::int32_t width, std::int32_t height) {
  if (screens.empty()) return {0, 0, width, height};
  const std::int64_t x = source ? static_cast<std::int64_t>(source->X) + source->Width / 2 : pointerX;
  const std::int64_t y = source ? static_cast<std::int64_t>(source->Y) + source->Height / 2 : pointerY;
  // The screen holding the point is at distance 0; the first of equals wins.
  const RewriteScreen* chosen = &screens.front();
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (const RewriteScreen& screen : screens) {
    const std::int64_t distance = DistanceSquared(screen.Geometry, x, y);
    if (distance < best) chosen = &screen, best = distance;
  }
  const PixelRect& area = chosen->Available;
  const std::int32_t placedWidth = std::clamp(width, 0, std::max(area.Width, 0));
  const std::int32_t placedHeight = std::clamp(height, 0, std::max(area.Height, 0));
  return {area.X + (area.Width - placedWidth) / 2, area.Y + (area.Height - placedHeight) / 2, placedWidth, placedHeight};
}

}  // namespace pelmorant
