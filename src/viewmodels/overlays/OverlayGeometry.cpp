/*
 * Turns typed numbers, nudges and preview drags into output-pixel rectangles, and maps rectangles
 * back to preview units. Nudge and Drag both finish in KeepOnFrame, which may shift a rectangle
 * but leaves its size alone. Drag scales the offset to output pixels, moves the edges in 64 bits
 * and only then narrows them. No state is kept between calls, so the caller passes the start
 * rectangle each time.
 */
#include "viewmodels/overlays/OverlayGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"

namespace pelmorant {
namespace {

// Pixel numbers stay within +-2^30, so sums of two of them cannot overflow.
constexpr double kOverlayGeometryLowest = -1'073'741'824.0;
constexpr double kOverlayGeometryHighest = 1'073'741'823.0;

// A preview offset in output pixels, halves away from zero, kept within +-2^30 (a tiny preview
// would otherwise make it overflow).
std::int32_t DragPixels(double offset, std::int32_t frameSide, double previewSide) {
  // An offset of 10 on a 960-wide preview gives 10 * 1920 / 960 = 20 pixels.
  const double pixels = RoundHalfAway(offset * frameSide / previewSide);
  // NaN must go before the cast, since converting it to an integer is undefined.
  if (std::isnan(pixels)) return 0;
  return static_cast<std::int32_t>(std::clamp(pixels, kOverlayGeometryLowest, kOverlayGeometryHighest));
}

}  // namespace

PixelRect OverlayGeometry::KeepOnFrame(const PixelRect& rect) {
  // For a 100-wide box kx is 16, so X stays within -84..1904; a 10-wide box gets 0..1910 and stays
  // wholly on the frame.
  const std::int64_t kx = std::min(rect.Width, kKeptOnFrame), ky = std::min(rect.Height, kKeptOnFrame);
  // 64 bits: a rectangle of any int32 size keeps its clamp bounds exact.
  const auto x = std::clamp<std::int64_t>(rect.X, kx - rect.Width, kFrameWidth - kx);
  const auto y = std::clamp<std::int64_t>(rect.Y, ky - rect.Height, kFrameHeight - ky);
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), rect.Width, rect.Height};
}

PixelRect OverlayGeometry::Nudge(const PixelRect& rect, std::int32_t dx, std::int32_t dy) {
  return KeepOnFrame({rect.X + dx, rect.Y + dy, rect.Width, rect.Height});
}

PixelRect OverlayGeometry::Drag(const PixelRect& start, DragHandle handle, double dx, double dy, double previewWidth,
                                double previewHeight) {
  // Negated tests, so that NaN sizes are turned away along with zero and negative ones.
  if (!(previewWidth > 0) || !(previewHeight > 0)) return start;
  const std::int64_t ox = DragPixels(dx, kFrameWidth, previewWidth);
  const std::int64_t oy = DragPixels(dy, kFrameHeight, previewHeight);
  std::int64_t left = start.X, top = start.Y;
  std::int64_t right = left + start.Width, bottom = top + start.Height;
  // Each dragged edge is clamped against the opposite one, so a corner cannot cross it: with right
  // at 500, left stays within -3596..484.
  const auto moveLeft = [&] { left = std::clamp(left + ox, right - kMaximumSide, right - kMinimumSide); };
  const auto moveRight = [&] { right = std::clamp(right + ox, left + kMinimumSide, left + kMaximumSide); };
  const auto moveTop = [&] { top = std::clamp(top + oy, bottom - kMaximumSide, bottom - kMinimumSide); };
  const auto moveBottom = [&] { bottom = std::clamp(bottom + oy, top + kMinimumSide, top + kMaximumSide); };
  switch (handle) {
    case DragHandle::Move:
      left += ox;
      top += oy;
      // A move takes its size from the start, so a side outside the minimum and maximum keeps its
      // length.
      right = left + start.Width;
      bottom = top + start.Height;
      break;
    case DragHandle::TopLeft:
      moveLeft();
      moveTop();
      break;
    case DragHandle::TopRight:
      moveRight();
      moveTop();
      break;
    case DragHandle::BottomLeft:
      moveLeft();
      moveBottom();
      break;
    default:
      moveRight();
      moveBottom();
      break;
  }
  // A start far off the frame may reach past the 32-bit range here; KeepOnFrame brings it back.
  const auto narrow = [](std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
  };
  return KeepOnFrame({narrow(left), narrow(top), narrow(right - left), narrow(bottom - top)});
}

std::array<double, 4> OverlayGeometry::ToPreview(const PixelRect& rect, double previewWidth, double previewHeight) {
  return {rect.X * previewWidth / kFrameWidth, rect.Y * previewHeight / kFrameHeight,
          rect.Width * previewWidth / kFrameWidth, rect.Height * previewHeight / kFrameHeight};
}

std::int32_t OverlayGeometry::ToPixels(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(RoundHalfEven(value), kOverlayGeometryLowest, kOverlayGeometryHighest));
}

}  // namespace pelmorant
