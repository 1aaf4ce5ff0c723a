#pragma once

#include <array>
#include <cstdint>

#include "model/core/DragHandle.h"
#include "model/core/PixelRect.h"

namespace pelmorant {

// The arithmetic that keeps an edited overlay on the 1920x1080 output frame: nudges, drags of
// the selection box and its corners, and the box's place on the preview.
class OverlayGeometry {
 public:
  static constexpr std::int32_t kFrameWidth = 1920;
  static constexpr std::int32_t kFrameHeight = 1080;
  // At least this much of an overlay (all of a smaller one) stays on the frame on each axis.
  static constexpr std::int32_t kKeptOnFrame = 16;
  static constexpr std::int32_t kMinimumSide = 16;
  static constexpr std::int32_t kMaximumSide = 4096;

  static PixelRect KeepOnFrame(const PixelRect& rect);
  static PixelRect Nudge(const PixelRect& rect, std::int32_t dx, std::int32_t dy);
  // `start` dragged by (dx, dy) preview units on a preview of that size; the edges opposite a
  // dragged corner stay. A preview without area leaves `start` as it is.
  static PixelRect Drag(const PixelRect& start, DragHandle handle, double dx, double dy, double previewWidth,
                        double previewHeight);
  // X, Y, width and height in preview units.
  static std::array<double, 4> ToPreview(const PixelRect& rect, double previewWidth, double previewHeight);
  // A typed number as whole pixels: rounded (halves to even) and kept within +-2^30; NaN is 0.
  static std::int32_t ToPixels(double value);
};

}  // namespace pelmorant
