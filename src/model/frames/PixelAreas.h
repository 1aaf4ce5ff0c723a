#pragma once

#include <algorithm>

#include "model/core/PixelRect.h"

namespace pelmorant::PixelAreas {

// Whether the rectangle covers no pixel.
inline bool IsEmpty(const PixelRect& area) { return area.Width <= 0 || area.Height <= 0; }

// Whether the two rectangles share a pixel.
inline bool Overlap(const PixelRect& a, const PixelRect& b) {
  return !IsEmpty(a) && !IsEmpty(b) && a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height &&
         b.Y < a.Y + a.Height;
}

// The smallest rectangle holding both (either when the other is empty).
inline PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  const int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  const int x1 = std::max(a.X + a.Width, b.X + b.Width), y1 = std::max(a.Y + a.Height, b.Y + b.Height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace pelmorant::PixelAreas
