#include "platform/canvas/CanvasCopies.h"

#include <algorithm>
#include <cmath>

namespace pelmorant {

std::vector<float> CopiesCoverage(std::span<const std::uint8_t> source, int sourceWidth, int sourceHeight, int stride,
                                  std::span<const CanvasPoint> offsets, int width, int height) {
  std::vector<float> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
  double reach = 0;
  for (const CanvasPoint& offset : offsets) reach = std::max({reach, std::abs(offset.X), std::abs(offset.Y)});
  if (!std::isfinite(reach)) return coverage;
  // The source's alpha with a border of transparent pixels wide enough for every offset's taps,
  // so that the loops below need no checks.
  const int border = static_cast<int>(std::ceil(reach)) + 2;
  const int paddedWidth = sourceWidth + 2 * border;
  const int paddedHeight = sourceHeight + 2 * border;
  std::vector<float> alpha(static_cast<std::size_t>(paddedWidth) * static_cast<std::size_t>(paddedHeight), 0.0f);
  for (int y = 0; y < sourceHeight; ++y) {
    const std::uint8_t* row = source.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    float* out = alpha.data() + static_cast<std::size_t>(y + border) * static_cast<std::size_t>(paddedWidth) + border;
    for (int x = 0; x < sourceWidth; ++x) out[x] = row[4 * x + 3] / 255.0f;
  }
  for (const CanvasPoint& offset : offsets) {
    // A pixel at x takes the source between columns x - X and the next, weighted by how near.
    const double left = std::floor(-offset.X), top = std::floor(-offset.Y);
    const float tx = static_cast<float>(-offset.X - left), ty = static_cast<float>(-offset.Y - top);
    const int ix = static_cast<int>(left), iy = static_cast<int>(top);
    const float w00 = (1 - tx) * (1 - ty), w01 = tx * (1 - ty), w10 = (1 - tx) * ty, w11 = tx * ty;
    // Where both taps lie within the padded source.
    const int x0 = std::max(0, -ix - border), x1 = std::min(width, paddedWidth - 1 - ix - border);
    const int y0 = std::max(0, -iy - border), y1 = std::min(height, paddedHeight - 1 - iy - border);
    for (int y = y0; y < y1; ++y) {
      const float* r0 = alpha.data() + static_cast<std::ptrdiff_t>(y + iy + border) * paddedWidth + ix + border;
      const float* r1 = r0 + paddedWidth;
      float* c = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = x0; x < x1; ++x) {
        const float a = w00 * r0[x] + w01 * r0[x + 1] + w10 * r1[x] + w11 * r1[x + 1];
        c[x] += a * (1 - c[x]);
      }
    }
  }
  return coverage;
}

}  // namespace pelmorant
