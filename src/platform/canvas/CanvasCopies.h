#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/canvas/CanvasShape.h"

namespace pelmorant {

// How much of each pixel of a width x height picture copies of a source's alpha cover when the
// source is drawn at each offset in turn, over one another, with linear interpolation between
// pixels (as Canvas2D::DrawCanvas draws a canvas at a fractional offset): 0 to 1 a pixel, row by
// row. The source is sourceHeight rows of `stride` bytes of premultiplied BGRA; only its alpha
// counts.
std::vector<float> CopiesCoverage(std::span<const std::uint8_t> source, int sourceWidth, int sourceHeight, int stride,
                                  std::span<const CanvasPoint> offsets, int width, int height);

}  // namespace pelmorant
