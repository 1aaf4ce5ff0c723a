#include <algorithm>
#include <cstring>
#include <vector>

#include "model/photo/CopiedRows.h"
#include "model/photo/PhotoBlur.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant {
namespace {

// Columns blurred together by one work item: their values sit side by side in each row.
constexpr std::int32_t kBoxBlurStripColumns = 32;

// A pixel's four values, and their running sums, in vectors of the compiler's own.
typedef float PixelFloats __attribute__((vector_size(16)));
typedef double PixelSums __attribute__((vector_size(32)));

// One pass of a box blur along `count` positions for `lanes` neighbouring pixels at once:
// position p of lane l (4 floats) is read at in + p inStep + 4 l and written at
// out + p outStep + 4 l as the mean of the positions p - r..p + r that exist. Running sums in
// doubles make the cost the same for any radius.
PELMORANT_PIXEL_KERNEL void BoxMeans(const float* in, std::size_t inStep, float* out, std::size_t outStep,
                                     std::int32_t lanes, std::int64_t count, std::int64_t radius) {
  PixelSums sums[kBoxBlurStripColumns] = {};
  const auto load = [](const float* at) {
    PixelFloats values;
    std::memcpy(&values, at, sizeof values);
    return __builtin_convertvector(values, PixelSums);
  };
  const std::int64_t first = std::min(radius, count - 1);
  for (std::int64_t p = 0; p <= first; ++p) {
    for (std::int32_t l = 0; l < lanes; ++l) sums[l] += load(in + static_cast<std::size_t>(p) * inStep + 4 * l);
  }
  std::int64_t inWindow = first + 1;
  for (std::int64_t p = 0; p < count; ++p) {
    float* at = out + static_cast<std::size_t>(p) * outStep;
    const double inverse = 1.0 / static_cast<double>(inWindow);
    for (std::int32_t l = 0; l < lanes; ++l) {
      const PixelFloats means = __builtin_convertvector(sums[l] * inverse, PixelFloats);
      std::memcpy(at + 4 * l, &means, sizeof means);
    }
    if (p + radius + 1 < count) {
      const float* entering = in + static_cast<std::size_t>(p + radius + 1) * inStep;
      for (std::int32_t l = 0; l < lanes; ++l) sums[l] += load(entering + 4 * l);
      ++inWindow;
    }
    if (p - radius >= 0) {
      const float* leaving = in + static_cast<std::size_t>(p - radius) * inStep;
      for (std::int32_t l = 0; l < lanes; ++l) sums[l] -= load(leaving + 4 * l);
      --inWindow;
    }
  }
}

// A buffer of the calling thread for one line of a pass, grown when a longer one comes.
float* LineBuffer(std::size_t values) {
  thread_local std::vector<float> line;
  if (line.size() < values) line.resize(values);
  return line.data();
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

  // The working floats live in a recycled picture array: a fresh one would cost its page faults
  // and zero-fill on every blur.
  const std::shared_ptr<PhotoPixels::Bytes> regionBytes =
      RecycledBytes::Take(rowValues * static_cast<std::size_t>(regionHeight) * sizeof(float));
  float* const region = reinterpret_cast<float*>(regionBytes->data());
  const auto rows = static_cast<std::int32_t>(regionHeight);
  ParallelRows(pool, rows, [&](std::int32_t row) {
    const std::uint8_t* in = sourceAt(x0, y0 + row);
    float* out = region + static_cast<std::size_t>(row) * rowValues;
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
      float* line = region + static_cast<std::size_t>(row) * rowValues;
      float* before = LineBuffer(rowValues);
      std::memcpy(before, line, rowValues * sizeof(float));
      BoxMeans(before, 4, line, 4, 1, regionWidth, r);
    });
    ParallelRows(pool, strips, [&](std::int32_t strip) {
      const std::int64_t column = std::int64_t{strip} * kBoxBlurStripColumns;
      const auto lanes = static_cast<std::int32_t>(std::min<std::int64_t>(kBoxBlurStripColumns, regionWidth - column));
      const std::size_t stripValues = static_cast<std::size_t>(lanes) * 4;
      float* first = region + static_cast<std::size_t>(column) * 4;
      float* before = LineBuffer(stripValues * static_cast<std::size_t>(regionHeight));
      for (std::int64_t y = 0; y < regionHeight; ++y) {
        std::memcpy(before + stripValues * static_cast<std::size_t>(y), first + static_cast<std::size_t>(y) * rowValues,
                    stripValues * sizeof(float));
      }
      BoxMeans(before, stripValues, first, rowValues, lanes, regionHeight, r);
    });
  }

  const auto bytes = CopiedRows(picture, selection.Y0, selection.Y1, pool, [&](std::int32_t y, std::uint8_t* row) {
    for (std::int32_t x = selection.X0; x < selection.X1; ++x) {
      if (!selection.Has(x, y)) continue;
      const float* blurred =
          region + static_cast<std::size_t>(y - y0) * rowValues + static_cast<std::size_t>(x - x0) * 4;
      std::uint8_t* out = row + static_cast<std::size_t>(x) * 4;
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
