#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/drawing/DrawStroke.h"
#include "model/ink/InkPoint.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// A pointer position on the preview, in its own units.
struct PreviewPoint {
  double X = 0;
  double Y = 0;
};

// A stroke's reach in whole output pixels: its points grown by half the pen width and one pixel.
struct StrokeBounds {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const StrokeBounds&, const StrokeBounds&) = default;
};

// The strokes of a drawing painted into a transparent picture that covers only their reach on
// the output frame (even edges, at least 16 pixels a side before the frame cuts it).
struct DrawingPicture {
  bool HasPicture = false;
  PhotoPixels Pixels;
  // Where the picture lies on the frame; empty without a picture.
  PixelRect Place;
};

// Turns pen strokes on the camera picture into a picture overlay: mapping from the preview,
// anti-aliased painting, the eraser's hit test and following the overlay when it moves.
class OverlayDrawing {
 public:
  static constexpr std::int32_t kFrameWidth = 1920;
  static constexpr std::int32_t kFrameHeight = 1080;
  static constexpr std::int32_t kMinimumSide = 16;

  // A preview point in output-frame pixels.
  static InkPoint ToFrame(double x, double y, double previewWidth, double previewHeight);
  // Every point of `points` in output-frame pixels, leaving out those that are not finite there.
  static std::vector<InkPoint> ToFrame(std::span<const PreviewPoint> points, double previewWidth, double previewHeight);
  // The stroke must have points.
  static StrokeBounds Bounds(const DrawStroke& stroke);
  static DrawingPicture Render(std::span<const DrawStroke> strokes);
  // Paints `stroke` over straight BGRA `pixels` that cover `region` of the frame.
  static void Paint(std::span<std::uint8_t> pixels, const PixelRect& region, const DrawStroke& stroke);
  // The strokes drawn for the rectangle `from` mapped onto `to`; widths scale by the square
  // root of the area ratio.
  static std::vector<DrawStroke> Rebase(std::span<const DrawStroke> strokes, const PixelRect& from,
                                        const PixelRect& to);
  // Whether the pen's reach plus `radius` covers the point; along a path, sampled every
  // `radius` pixels so that a fast swipe cannot jump over a stroke.
  static bool Touches(const DrawStroke& stroke, InkPoint point, float radius);
  static bool Touches(const DrawStroke& stroke, std::span<const InkPoint> path, float radius);
};

}  // namespace pelmorant
