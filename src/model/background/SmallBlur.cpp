#include "model/background/SmallBlur.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "model/frames/RoundedDivide.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant::SmallBlur {
namespace {

void CheckRow(int rowBytes) {
  if (rowBytes > kMaxRowBytes) throw std::out_of_range("A blur row is longer than its counters.");
}

void CheckSize(int size) {
  if (size > RoundedDivide::kLargestSize) throw std::out_of_range("A blur box is larger than its division.");
}

// The rounded means of `count` sums of `size` bytes.
PELMORANT_PIXEL_KERNEL void Means(const std::int32_t* __restrict sums, int count, RoundedDivide divide,
                                  std::uint8_t* __restrict out) {
  for (int b = 0; b < count; ++b) out[b] = divide(sums[b]);
}

// sums[b] += row[b + offset] for every b below count.
PELMORANT_PIXEL_KERNEL void AddShifted(const std::uint8_t* __restrict row, int offset, int count,
                                       std::int32_t* __restrict sums) {
  for (int b = 0; b < count; ++b) sums[b] += row[b + offset];
}

// counters[b] += row[b] for every b below count.
PELMORANT_PIXEL_KERNEL void AddRow(const std::uint8_t* __restrict row, int count, std::uint16_t* __restrict counters) {
  for (int b = 0; b < count; ++b) counters[b] = static_cast<std::uint16_t>(counters[b] + row[b]);
}

// counters[b] += first[b] + second[b] for every b below count: two rows for one pass over the counters.
PELMORANT_PIXEL_KERNEL void AddRows(const std::uint8_t* __restrict first, const std::uint8_t* __restrict second,
                                    int count, std::uint16_t* __restrict counters) {
  for (int b = 0; b < count; ++b) counters[b] = static_cast<std::uint16_t>(counters[b] + first[b] + second[b]);
}

// sums[b] += entering[b] - leaving[b] for every b below count.
PELMORANT_PIXEL_KERNEL void Slide(const std::uint8_t* __restrict entering, const std::uint8_t* __restrict leaving,
                                  int count, std::int32_t* __restrict sums) {
  for (int b = 0; b < count; ++b) sums[b] += entering[b] - leaving[b];
}

// Each output byte's block sum across one row of counters: the `factor` counters of its
// sample, `Channels` bytes apart.
template <int Channels>
PELMORANT_PIXEL_KERNEL void SumBlocks(const std::uint16_t* __restrict counters, int factor, int outputs,
                                      std::int32_t* __restrict sums) {
  for (int o = 0; o < outputs * Channels; ++o) sums[o] = 0;
  for (int i = 0; i < factor; ++i) {
    for (int c = 0; c < outputs; ++c) {
      for (int k = 0; k < Channels; ++k) sums[c * Channels + k] += counters[(c * factor + i) * Channels + k];
    }
  }
}

}  // namespace

void Shrink(const std::uint8_t* plane, int stride, int channels, int factor, std::uint8_t* destination,
            int destinationWidth, int destinationHeight) {
  const int rowBytes = destinationWidth * factor * channels;
  CheckRow(rowBytes);
  CheckSize(factor * factor);
  std::array<std::uint16_t, kMaxRowBytes> counters;
  std::array<std::int32_t, kMaxRowBytes> sums;
  const RoundedDivide divide(factor * factor);
  for (int r = 0; r < destinationHeight; ++r) {
    std::fill_n(counters.begin(), rowBytes, std::uint16_t{0});
    const auto row = [&](int i) { return plane + static_cast<std::ptrdiff_t>(stride) * (r * factor + i); };
    for (int i = 0; i + 1 < factor; i += 2) AddRows(row(i), row(i + 1), rowBytes, counters.data());
    if (factor % 2 == 1) AddRow(row(factor - 1), rowBytes, counters.data());
    if (channels == 1) {
      SumBlocks<1>(counters.data(), factor, destinationWidth, sums.data());
    } else {
      SumBlocks<2>(counters.data(), factor, destinationWidth, sums.data());
    }
    Means(sums.data(), destinationWidth * channels, divide,
          destination + static_cast<std::ptrdiff_t>(destinationWidth) * channels * r);
  }
}

void BoxBlur(std::uint8_t* plane, int width, int height, int channels, int radius, std::uint8_t* scratch) {
  const int rowBytes = width * channels;
  CheckRow(rowBytes);
  const int window = 2 * radius + 1;
  CheckSize(window);
  const RoundedDivide divide(window);
  const auto at = [](int index, int count) { return std::clamp(index, 0, count - 1); };
  // Rows: each row with its edge samples repeated `radius` times on both sides, summed as
  // 2 radius + 1 shifted copies.
  const int margin = radius * channels;
  if (rowBytes + 2 * margin > 2 * kMaxRowBytes) throw std::out_of_range("A blur row is longer than its counters.");
  std::array<std::uint8_t, 2 * kMaxRowBytes> line;
  std::array<std::int32_t, kMaxRowBytes> sums;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(rowBytes) * y;
    std::copy_n(in, rowBytes, line.begin() + margin);
    for (int j = 0; j < radius; ++j) {
      std::copy_n(in, channels, line.begin() + j * channels);
      std::copy_n(in + rowBytes - channels, channels, line.begin() + margin + rowBytes + j * channels);
    }
    std::fill_n(sums.begin(), rowBytes, 0);
    for (int j = 0; j < window; ++j) AddShifted(line.data(), j * channels, rowBytes, sums.data());
    Means(sums.data(), rowBytes, divide, scratch + static_cast<std::ptrdiff_t>(rowBytes) * y);
  }
  // Columns: running sums of every column side by side, moving down a row at a time.
  const auto scratchRow = [&](int y) { return scratch + static_cast<std::ptrdiff_t>(rowBytes) * at(y, height); };
  std::fill_n(sums.begin(), rowBytes, 0);
  for (int j = -radius; j <= radius; ++j) AddShifted(scratchRow(j), 0, rowBytes, sums.data());
  for (int y = 0; y < height; ++y) {
    Means(sums.data(), rowBytes, divide, plane + static_cast<std::ptrdiff_t>(rowBytes) * y);
    Slide(scratchRow(y + 1 + radius), scratchRow(y - radius), rowBytes, sums.data());
  }
}

}  // namespace pelmorant::SmallBlur
