#include <algorithm>
#include <array>
#include <vector>

#include "model/photo/PhotoBlur.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"

namespace pelmorant {
namespace {

// Columns blurred together by one work item: their values sit side by side in each row.
constexpr std::int32_t kBoxBlurStripColumns = 32;

// One pass of a box blur along `count` positions for `lanes` neighbouring pixels at once:
// position p of lane l (4 floats) is read at in + p inStep + 4 l and written at
// out + p outStep + 4 l as the mean of the positions p - r..p + r that exist. Running sums in
// doubles make the cost the same for any radius.
void BoxMeans(const float* in, std::size_t inStep, float* out, std::size_t outStep, std::int32_t lanes,
              std::int64_t count, std::int64_t radius) {
  std::array<double, kBoxBlurStripColumns * 4> sums{};
  const std::size_t values = static_cast<std::size_t>(lanes) * 4;
  const auto add = [&](std::int64_t position, double sign) {
    const float* at = in + static_cast<std::size_t>(position) * inStep;
    for (std::size_t v = 0; v < values; ++v) sums[v] += sign * at[v];
  };
  const std::int64_t first = std::min(radius, count - 1);
  for (std::int64_t p = 0; p <= first; ++p) add(p, 1);
  std::int64_t inWindow = first + 1;
  for (std::int64_t p = 0; p < count; ++p) {
    float* at = out + static_cast<std::size_t>(p) * outStep;
    for (std::size_t v = 0; v < values; ++v) at[v] = static_cast<float>(sums[v] / static_cast<double>(inWindow));
    if (p + radius + 1 < count) {
      add(p + radius + 1, 1);
      ++inWindow;
    }
    if (p - radius >= 0) {
      add(p - radius, -1);
      --inWindow;
    }
  }
}

}  // namespace

PhotoPixels PhotoBlur::Blurred(const PhotoPixels& picture, const PixelSelection& selection, std::int32_t radius,
                               ThreadPool& pool) {
  const std::int64_t r = std::max(radius, 0), reach = 3 * r;
  const std::int64_t width = picture.Width(), height = picture.Height();
  // The work region: the box grown by three radii, inside the picture.
  const std::int64_t x0 = std::max<std::int64_t>(0, selection.X0 - reach);
  const std::int64_t y0 = std::max<std::int64_t>(0, selection.Y0 - reach);
  const std::int64_t regionWidth = std::min(selection.X1 + reach, width) - x0;
  const std::int64_t regionHeight = std::min(selection.Y1 + reach, height) - y0;
  const std::size_t rowValues = static_cast<std::size_t>(regionWidth) * 4;
  const std::uint8_t* source = picture.Bgra()->data();
  const auto sourceAt = [&](std::int64_t x, std::int64_t y) {
    return source + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  };

  std::vector<float> region(rowValues * static_cast<std::size_t>(regionHeight));
  const auto rows = static_cast<std::int32_t>(regionHeight);
  ParallelRows(pool, rows, [&](std::int32_t row) {
    const std::uint8_t* in = sourceAt(x0, y0 + row);
    float* out = region.data() + static_cast<std::size_t>(row) * rowValues;
    for (std::int64_t x = 0; x < regionWidth; ++x, in += 4, out += 4) {
      const float alpha = in[3];
      out[0] = in[0] * alpha;
      out[1] = in[1] * alpha;
      out[2] = in[2] * alpha;
      out[3] = alpha;
    }
  });
  const auto strips = static_cast<std::int32_t>((regionWidth + kBoxBlurStripColumns - 1) / kBoxBlurStripColumns);
  for (int pass = 0; pass < 3; ++pass) {
    ParallelRows(pool, rows, [&](std::int32_t row) {
      float* line = region.data() + static_cast<std::size_t>(row) * rowValues;
      const std::vector<float> before(line, line + rowValues);
      BoxMeans(before.data(), 4, line, 4, 1, regionWidth, r);
    });
    ParallelRows(pool, strips, [&](std::int32_t strip) {
      const std::int64_t column = std::int64_t{strip} * kBoxBlurStripColumns;
      const auto lanes = static_cast<std::int32_t>(std::min<std::int64_t>(kBoxBlurStripColumns, regionWidth - column));
      const std::size_t stripValues = static_cast<std::size_t>(lanes) * 4;
      float* first = region.data() + static_cast<std::size_t>(column) * 4;
      std::vector<float> before(stripValues * static_cast<std::size_t>(regionHeight));
      for (std::int64_t y = 0; y < regionHeight; ++y) {
        const float* in = first + static_cast<std::size_t>(y) * rowValues;
        std::copy(in, in + stripValues, before.begin() + static_cast<std::ptrdiff_t>(stripValues * y));
      }
      BoxMeans(before.data(), stripValues, first, rowValues, lanes, regionHeight, r);
    });
  }

  const std::shared_ptr<PhotoPixels::Bytes> bytes = RecycledBytes::Copy(*picture.Bgra());
  ParallelRows(pool, selection.Height(), [&](std::int32_t row) {
    const std::int32_t y = selection.Y0 + row;
    for (std::int32_t x = selection.X0; x < selection.X1; ++x) {
      if (!selection.Has(x, y)) continue;
      const float* blurred =
          region.data() + static_cast<std::size_t>(y - y0) * rowValues + static_cast<std::size_t>(x - x0) * 4;
      std::uint8_t* out = bytes->data() + (sourceAt(x, y) - source);
      const float alpha = blurred[3];
      if (alpha <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      for (int c = 0; c < 3; ++c) out[c] = ToByte(blurred[c] / alpha);
      out[3] = ToByte(alpha);
    }
  });
  return PhotoPixels(bytes, picture.Width(), picture.Height());
}

}  // namespace pelmorant
