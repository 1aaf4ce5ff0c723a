#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "model/ink/InkRect.h"

namespace pelmorant {

// The geometry of a shared window: where it lies on a surface, whether other windows cover it,
// which monitor holds it. Rectangles are in screen pixels.
struct SharedWindow {
  // The window relative to the surface; none when it is minimised, empty or covered.
  static std::optional<InkRect> OnSurface(const InkRect& windowRect, bool minimised, std::span<const InkRect> others,
                                          const InkRect& surfaceRect);
  // At least half of 16 x 16 sample points of `rect` lie in one of `others` (edges included).
  static bool Covered(const InkRect& rect, std::span<const InkRect> others);
  // The first monitor that contains the centre of `rect` (edges included); -1 when none.
  static std::int32_t MonitorOf(const InkRect& rect, std::span<const InkRect> monitors);
};

}  // namespace pelmorant
