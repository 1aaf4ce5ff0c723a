#include "model/drawing/OverlayDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/core/Rounding.h"
#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

// Edges of pen reach are kept within this many pixels of the frame before they become integers.
constexpr float kOverlayDrawingEdgeLimit = 1'000'000.0f;
// The eraser samples a path at most this many times per step.
constexpr double kOverlayDrawingMaxSamples = 10'000.0;

// A float edge as an integer within the edge limit; NaN (a NaN pen width) counts as 0.
std::int32_t DrawingEdge(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -kOverlayDrawingEdgeLimit, kOverlayDrawingEdgeLimit));
}

// The box of one segment's reach: x from floor(min - grow) to ceil(max + grow), y likewise.
StrokeBounds SegmentBounds(InkPoint a, InkPoint b, float grow) {
  return {DrawingEdge(std::floor(std::min(a.X, b.X) - grow)), DrawingEdge(std::floor(std::min(a.Y, b.Y) - grow)),
          DrawingEdge(std::ceil(std::max(a.X, b.X) + grow)), DrawingEdge(std::ceil(std::max(a.Y, b.Y) + grow))};
}

std::uint8_t RoundedByte(double value) {
  return static_cast<std::uint8_t>(std::clamp(RoundHalfEven(value), 0.0, 255.0));
}

}  // namespace

InkPoint OverlayDrawing::ToFrame(double x, double y, double previewWidth, double previewHeight) {
  return {static_cast<float>(x * kFrameWidth / previewWidth), static_cast<float>(y * kFrameHeight / previewHeight)};
}

std::vector<InkPoint> OverlayDrawing::ToFrame(std::span<const PreviewPoint> points, double previewWidth,
                                              double previewHeight) {
  std::vector<InkPoint> mapped;
  mapped.reserve(points.size());
  for (const PreviewPoint& point : points) {
    const InkPoint onFrame = ToFrame(point.X, point.Y, previewWidth, previewHeight);
    if (std::isfinite(onFrame.X) && std::isfinite(onFrame.Y)) mapped.push_back(onFrame);
  }
  return mapped;
}

StrokeBounds OverlayDrawing::Bounds(const DrawStroke& stroke) {
  const std::vector<InkPoint>& points = *stroke.Points;
  InkPoint low = points.front(), high = points.front();
  for (const InkPoint& point : points) {
    low = {std::min(low.X, point.X), std::min(low.Y, point.Y)};
    high = {std::max(high.X, point.X), std::max(high.Y, point.Y)};
  }
  return SegmentBounds(low, high, stroke.Width / 2 + 1);
}

DrawingPicture OverlayDrawing::Render(std::span<const DrawStroke> strokes) {
  bool any = false;
  StrokeBounds all;
  for (const DrawStroke& stroke : strokes) {
    if (stroke.Points->empty()) continue;
    const StrokeBounds bounds = Bounds(stroke);
    all = any ? StrokeBounds{std::min(all.Left, bounds.Left), std::min(all.Top, bounds.Top),
                             std::max(all.Right, bounds.Right), std::max(all.Bottom, bounds.Bottom)}
              : bounds;
    any = true;
  }
  if (!any) return {};
  // Even edges for the NV12 frame; the 16-pixel minimum is taken before the frame cuts them.
  std::int32_t left = all.Left & ~1, top = all.Top & ~1;
  std::int32_t right = std::max((all.Right + 1) & ~1, left + kMinimumSide);
  std::int32_t bottom = std::max((all.Bottom + 1) & ~1, top + kMinimumSide);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kFrameWidth);
  bottom = std::min(bottom, kFrameHeight);
  if (left >= right || top >= bottom) return {};

  const PixelRect place{left, top, right - left, bottom - top};
  PhotoPixels::Bytes pixels(static_cast<std::size_t>(place.Width) * place.Height * 4, 0);
  for (const DrawStroke& stroke : strokes) {
    if (!stroke.Points->empty()) Paint(pixels, place, stroke);
  }
  return {true, PhotoPixels(std::move(pixels), place.Width, place.Height), place};
}

void OverlayDrawing::Paint(std::span<std::uint8_t> pixels, const PixelRect& region, const DrawStroke& stroke) {
  const std::vector<InkPoint>& points = *stroke.Points;
  if (points.empty()) return;
  const StrokeBounds bounds = Bounds(stroke);
  const std::int32_t x0 = std::max(bounds.Left, region.X), y0 = std::max(bounds.Top, region.Y);
  const std::int32_t x1 = std::min(bounds.Right, region.X + region.Width);
  const std::int32_t y1 = std::min(bounds.Bottom, region.Y + region.Height);
  if (x0 >= x1 || y0 >= y1) return;

  // The pen's coverage of each pixel of the clipped box: the nearest segment's, so the joints
  // of one stroke are not inked twice.
  const std::int32_t boxWidth = x1 - x0;
  std::vector<float> coverage(static_cast<std::size_t>(boxWidth) * (y1 - y0), 0.0f);
  const float half = stroke.Width / 2;
  const std::size_t segments = std::max<std::size_t>(points.size() - 1, 1);
  for (std::size_t i = 0; i < segments; ++i) {
    const InkPoint a = points[i], b = points[std::min(i + 1, points.size() - 1)];
    const StrokeBounds box = SegmentBounds(a, b, half + 1);
    const std::int32_t sx0 = std::max(box.Left, x0), sy0 = std::max(box.Top, y0);
    const std::int32_t sx1 = std::min(box.Right, x1), sy1 = std::min(box.Bottom, y1);
    for (std::int32_t py = sy0; py < sy1; ++py) {
      float* row = coverage.data() + static_cast<std::size_t>(py - y0) * boxWidth;
      for (std::int32_t px = sx0; px < sx1; ++px) {
        float& covered = row[px - x0];
        // Fully inked by an earlier segment: no segment can add to it.
        if (covered >= 1.0f) continue;
        const float distance =
            ScreenInk::Distance(a, b, {static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f});
        covered = std::max(covered, std::clamp(half + 0.5f - distance, 0.0f, 1.0f));
      }
    }
  }

  // Straight-alpha "over" of the opaque ink onto what earlier strokes left.
  const std::uint32_t argb = ScreenInk::Argb(stroke.Color);
  const double ink[3] = {static_cast<double>(argb & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
                         static_cast<double>((argb >> 16) & 0xFF)};
  for (std::int32_t py = y0; py < y1; ++py) {
    const float* row = coverage.data() + static_cast<std::size_t>(py - y0) * boxWidth;
    for (std::int32_t px = x0; px < x1; ++px) {
      const double c = row[px - x0];
      if (c <= 0) continue;
      std::uint8_t* pixel =
          pixels.data() + (static_cast<std::size_t>(py - region.Y) * region.Width + (px - region.X)) * 4;
      const double a = pixel[3] / 255.0 * (1 - c);
      const double out = c + a;
      for (int channel = 0; channel < 3; ++channel) {
        pixel[channel] = RoundedByte((ink[channel] * c + pixel[channel] * a) / out);
      }
      pixel[3] = RoundedByte(out * 255);
    }
  }
}

std::vector<DrawStroke> OverlayDrawing::Rebase(std::span<const DrawStroke> strokes, const PixelRect& from,
                                               const PixelRect& to) {
  if (from == to || from.Width <= 0 || from.Height <= 0) return {strokes.begin(), strokes.end()};
  const float sx = static_cast<float>(to.Width) / static_cast<float>(from.Width);
  const float sy = static_cast<float>(to.Height) / static_cast<float>(from.Height);
  std::vector<DrawStroke> rebased;
  rebased.reserve(strokes.size());
  for (const DrawStroke& stroke : strokes) {
    std::vector<InkPoint> points;
    points.reserve(stroke.Points->size());
    for (const InkPoint& point : *stroke.Points) {
      points.push_back({static_cast<float>(to.X) + (point.X - static_cast<float>(from.X)) * sx,
                        static_cast<float>(to.Y) + (point.Y - static_cast<float>(from.Y)) * sy});
    }
    rebased.push_back({stroke.Color, stroke.Width * std::sqrt(sx * sy),
                       std::make_shared<const std::vector<InkPoint>>(std::move(points))});
  }
  return rebased;
}

bool OverlayDrawing::Touches(const DrawStroke& stroke, InkPoint point, float radius) {
  if (stroke.Points->empty()) return false;
  return ScreenInk::Distance(*stroke.Points, point) <= stroke.Width / 2 + radius;
}

bool OverlayDrawing::Touches(const DrawStroke& stroke, std::span<const InkPoint> path, float radius) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const InkPoint a = path[i == 0 ? 0 : i - 1], b = path[i];
    const double dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
    const double steps = std::min(std::ceil(std::hypot(dx, dy) / std::max(1.0f, radius)), kOverlayDrawingMaxSamples);
    const auto n = static_cast<std::int32_t>(steps);
    if (n == 0) {
      if (Touches(stroke, b, radius)) return true;
      continue;
    }
    for (std::int32_t j = 0; j <= n; ++j) {
      const InkPoint sample{static_cast<float>(a.X + dx * j / n), static_cast<float>(a.Y + dy * j / n)};
      if (Touches(stroke, sample, radius)) return true;
    }
  }
  return false;
}

}  // namespace pelmorant
