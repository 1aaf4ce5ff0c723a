#include "model/bubble/BubbleGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/core/Rounding.h"

namespace pelmorant::BubbleGeometry {
namespace {

constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 4.0;

double ValidZoom(double zoom) { return std::isnan(zoom) ? kMinZoom : std::clamp(zoom, kMinZoom, kMaxZoom); }

std::int32_t ToInt(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// NaN stays NaN through std::clamp; a NaN pan or centre is left for RoundToInt to make 0.
double Clamp(double value, double lo, double hi) { return std::isnan(value) ? value : std::clamp(value, lo, hi); }

}  // namespace

std::int32_t RoundToInt(double x) { return SaturatingCast<std::int32_t>(RoundHalfEven(x)); }

std::int32_t Wheel(std::int32_t size, std::int32_t delta) {
  const std::int64_t stepped = std::int64_t{size} + std::int64_t{delta} * 20 / 120;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(stepped, BubbleSettings::kMinSize, BubbleSettings::kMaxSize));
}

PointI Snap(const PixelRect& rectangle, const PixelRect& workArea, double scale, bool snapToCorner) {
  const std::int64_t x = rectangle.X, y = rectangle.Y, w = rectangle.Width, h = rectangle.Height;
  const std::int64_t left = workArea.X, top = workArea.Y, width = workArea.Width, height = workArea.Height;
  if (!snapToCorner) {
    return {ToInt(std::max(std::min(x, left + width - w), left)), ToInt(std::max(std::min(y, top + height - h), top))};
  }
  const std::int64_t m = RoundToInt(24 * scale);
  const std::int64_t snappedX = 2 * x + w < 2 * left + width ? left + m : left + width - m - w;
  const std::int64_t snappedY = 2 * y + h < 2 * top + height ? top + m : top + height - m - h;
  return {ToInt(std::max(snappedX, left + m)), ToInt(std::max(snappedY, top + m))};
}

PixelRect CropAt(double centreX, double centreY, double zoom) {
  const std::int32_t side = RoundToInt(kFrameHeight / ValidZoom(zoom));
  const std::int32_t x = std::clamp(RoundToInt(centreX - side / 2.0), 0, kFrameWidth - side);
  const std::int32_t y = std::clamp(RoundToInt(centreY - side / 2.0), 0, kFrameHeight - side);
  return {x, y, side, side};
}

PixelRect Crop(const BubbleSettings& settings, std::optional<PointD> centre) {
  switch (settings.Crop) {
    case BubbleCrop::Manual:
      return CropAt(settings.PanX * kFrameWidth, settings.PanY * kFrameHeight, settings.Zoom);
    case BubbleCrop::FollowFace: {
      const PointD at = centre.value_or(PointD{kFrameWidth / 2.0, kFrameHeight / 2.0});
      return CropAt(at.X, at.Y, settings.Zoom);
    }
    case BubbleCrop::Center:
    default:
      return {(kFrameWidth - kFrameHeight) / 2, 0, kFrameHeight, kFrameHeight};
  }
}

double ZoomBy(double zoom, std::int32_t delta) { return ValidZoom(zoom * std::pow(1.1, delta / 120.0)); }

PointD Pan(const BubbleSettings& start, std::int32_t dx, std::int32_t dy, std::int32_t size) {
  if (size <= 0) return {start.PanX, start.PanY};
  const double side = kFrameHeight / ValidZoom(start.Zoom);
  const double half = side / 2;
  const double perPixel = side / size;
  const double sign = start.Mirror ? -1.0 : 1.0;
  const double cx = Clamp(kFrameWidth * start.PanX - sign * dx * perPixel, half, kFrameWidth - half);
  const double cy = Clamp(kFrameHeight * start.PanY - dy * perPixel, half, kFrameHeight - half);
  return {cx / kFrameWidth, cy / kFrameHeight};
}

}  // namespace pelmorant::BubbleGeometry
