#pragma once

#include <cstdint>
#include <optional>

#include "model/core/ParallelRows.h"
#include "model/core/PixelSize.h"
#include "model/photo/PhotoColor.h"
#include "model/photo/PhotoOutput.h"
#include "model/photo/PhotoPixels.h"
#include "model/photo/PhotoRect.h"
#include "model/photo/PhotoState.h"

namespace pelmorant {

// Turns a photo state into a flat straight-BGRA picture: any canvas area at any size, with the
// frame, the adjustments and every layer, rows in parallel.
class PhotoRender {
 public:
  // The canvas area rendered at width x height. A shrunk picture is sampled on up to `cap` x `cap`
  // points an output pixel; an unscaled, unturned one is copied exactly. With adjustAfter the
  // adjustments apply to the rendered base rather than the full-size source. Parts of the area
  // outside the picture, and an area that is not finite, are transparent. Throws
  // ArgumentOutOfRangeError for a width or height below 1.
  static PhotoPixels Render(const PhotoState& state, const PhotoRect& area, std::int32_t width, std::int32_t height,
                            std::int32_t cap, bool adjustAfter, ThreadPool& pool = PixelPool());

  // The crop at the output's size; on white for JPEG.
  static PhotoPixels Flatten(const PhotoState& state, const PhotoOutput& output, ThreadPool& pool = PixelPool());

  // The picture composited on opaque white.
  static PhotoPixels OnWhite(const PhotoPixels& picture, ThreadPool& pool = PixelPool());

  // The factor to render the canvas by for the screen: zoom x scale, but an enlarged view at most
  // about 6,000,000 pixels and never below the picture's own size.
  static double ShownFactor(double canvasWidth, double canvasHeight, double zoom, double scale);
  static PixelSize ShownSize(double canvasWidth, double canvasHeight, double zoom, double scale);

  // The colour shown at the canvas point; none outside the canvas or where it is transparent.
  static std::optional<PhotoColor> ColorAt(const PhotoState& state, double x, double y);
};

}  // namespace pelmorant
