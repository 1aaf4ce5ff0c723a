#include "model/frames/Nv12Blur.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/frames/RoundedDivide.h"
#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::Nv12Blur {
namespace {

// One plane of samples: `step` bytes from one sample to the next, `rowBytes` from row to row.
struct Plane {
  std::uint8_t* Data;
  int Width;
  int Height;
  int Step;
  std::size_t RowBytes;
};

// A rectangle by its edges, right and bottom exclusive.
struct Edges {
  int X0, Y0, X1, Y1;
};

// The working buffers of the calling thread, grown when a larger window comes.
struct WorkBuffers {
  std::vector<std::uint8_t> Window;   // the window's samples
  std::vector<std::uint8_t> Other;    // the column pass writes here, and the next one back
  std::vector<std::uint8_t> Margins;  // one row's reflections beyond its two ends
  std::vector<std::int32_t> Totals;   // running totals along one row, extended by its reflections
  std::vector<std::int32_t> Sums;     // one running sum per window column

  static WorkBuffers& OfThisThread() {
    thread_local WorkBuffers buffers;
    return buffers;
  }
};

template <typename T>
T* Grown(std::vector<T>& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// Rounded division of a box sum by the box size, (sum + size / 2) / size, for boxes too large for
// RoundedDivide (every radius a real frame gives is small enough).
struct PlainDivide {
  std::uint32_t Size, Half;
  explicit PlainDivide(int size) : Size(std::uint32_t(size)), Half(std::uint32_t(size) / 2) {}
  std::uint8_t operator()(std::int32_t sum) const { return std::uint8_t((std::uint32_t(sum) + Half) / Size); }
};

// totals[j] = total + x[0] + ... + x[j].
void RunningTotalsScalar(const std::uint8_t* x, int count, std::int32_t total, std::int32_t* totals) {
  for (int j = 0; j < count; ++j) {
    total += x[j];
    totals[j] = total;
  }
}

#if PELMORANT_HAS_AVX2_VERSION

// Eight at a time: the totals within the eight by two shifted adds per 128-bit lane and the low
// lane's last total added to the high lane, then the total so far; that total moves on by the
// eight's last one, a chain of one add.
PELMORANT_AVX2_VERSION void RunningTotals(const std::uint8_t* x, int count, std::int32_t total, std::int32_t* totals) {
  __m256i carry = _mm256_set1_epi32(total);
  const __m256i last = _mm256_set1_epi32(7);
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + j)));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    const __m256i lanesLast = _mm256_shuffle_epi32(v, 0xFF);
    v = _mm256_add_epi32(v, _mm256_permute2x128_si256(lanesLast, lanesLast, 0x08));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals + j), _mm256_add_epi32(v, carry));
    carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(v, last));
  }
  RunningTotalsScalar(x + j, count - j, _mm256_cvtsi256_si32(carry), totals + j);
}

#endif

PELMORANT_BASELINE_VERSION void RunningTotals(const std::uint8_t* x, int count, std::int32_t total,
                                              std::int32_t* totals) {
  RunningTotalsScalar(x, count, total, totals);
}

// out[k] = divide(totals[k + size] - totals[k]): the box sums of one row from its running totals.
template <typename Divide>
PELMORANT_PIXEL_KERNEL void BoxesFromTotals(const std::int32_t* __restrict totals, int size, int width, Divide divide,
                                            std::uint8_t* __restrict out) {
  for (int k = 0; k < width; ++k) out[k] = divide(totals[k + size] - totals[k]);
}

// The `radius` samples before a line of `count` (positions -radius..-1) and after it (count..),
// reflected into it.
void ReflectMargins(const std::uint8_t* __restrict line, int count, int radius, std::uint8_t* __restrict before,
                    std::uint8_t* __restrict after) {
  if (radius < count) {
    for (int j = 0; j < radius; ++j) before[j] = line[radius - j];
    for (int j = 0; j < radius; ++j) after[j] = line[count - 2 - j];
  } else {
    for (int j = 0; j < radius; ++j) before[j] = line[Mirror(j - radius, count)];
    for (int j = 0; j < radius; ++j) after[j] = line[Mirror(count + j, count)];
  }
}

// Box filter of every row of `window`, in place: output k is the rounded mean of the 2r + 1
// samples around k, positions beyond the ends reflected. Each row's running totals are taken
// over the row extended by its reflections (totals[e + 1] up to extended position e, which is
// row position e - r), so each box is a difference of two totals.
template <typename Divide>
void FilterRows(std::uint8_t* window, int width, int height, int radius, Divide divide, WorkBuffers& buffers) {
  const int size = 2 * radius + 1;
  std::int32_t* totals = Grown(buffers.Totals, std::size_t(width) + std::size_t(2 * radius) + 1);
  std::uint8_t* before = Grown(buffers.Margins, 2 * std::size_t(radius));
  std::uint8_t* after = before + radius;
  for (int row = 0; row < height; ++row) {
    std::uint8_t* samples = window + std::size_t(width) * row;
    ReflectMargins(samples, width, radius, before, after);
    totals[0] = 0;
    RunningTotals(before, radius, 0, totals + 1);
    RunningTotals(samples, width, totals[radius], totals + radius + 1);
    RunningTotals(after, radius, totals[radius + width], totals + radius + width + 1);
    BoxesFromTotals(totals, size, width, divide, samples);
  }
}

PELMORANT_PIXEL_KERNEL void AddRow(const std::uint8_t* __restrict row, std::int32_t* __restrict sums, int width) {
  for (int c = 0; c < width; ++c) sums[c] += row[c];
}

// One output row of the column filter from the running column sums, which then move down a row.
template <typename Divide>
PELMORANT_PIXEL_KERNEL void ColumnStep(const std::uint8_t* __restrict entering, const std::uint8_t* __restrict leaving,
                                       std::int32_t* __restrict sums, std::uint8_t* __restrict out, int width,
                                       Divide divide) {
  for (int c = 0; c < width; ++c) {
    out[c] = divide(sums[c]);
    sums[c] += entering[c] - leaving[c];
  }
}

// The same along the columns, from `source` into `out`: all columns at once, their sums side by
// side, so that the rows stream through memory.
template <typename Divide>
void FilterColumns(const std::uint8_t* source, std::uint8_t* out, int width, int height, int radius, Divide divide,
                   WorkBuffers& buffers) {
  std::int32_t* sums = Grown(buffers.Sums, std::size_t(width));
  std::fill(sums, sums + width, 0);
  const auto rowAt = [&](int position) { return source + std::size_t(width) * Mirror(position, height); };
  for (int j = -radius; j <= radius; ++j) AddRow(rowAt(j), sums, width);
  for (int k = 0; k < height; ++k) {
    ColumnStep(rowAt(k + radius + 1), rowAt(k - radius), sums, out + std::size_t(width) * k, width, divide);
  }
}

// Three passes of the box filter, rows then columns, over the whole window; the columns go from
// one buffer to the other and back. Returns the buffer that holds the result.
template <typename Divide>
const std::uint8_t* FilterWindow(std::uint8_t* window, std::uint8_t* other, int width, int height, int radius,
                                 Divide divide, WorkBuffers& buffers) {
  for (int pass = 0; pass < 3; ++pass) {
    FilterRows(window, width, height, radius, divide, buffers);
    FilterColumns(window, other, width, height, radius, divide, buffers);
    std::swap(window, other);
  }
  return window;
}

// Copies `count` samples `Step` bytes apart into consecutive bytes, or back.
template <int Step>
PELMORANT_PIXEL_KERNEL void Gather(const std::uint8_t* __restrict in, int count, std::uint8_t* __restrict out) {
  for (int x = 0; x < count; ++x) out[x] = in[Step * x];
}

template <int Step>
PELMORANT_PIXEL_KERNEL void Scatter(const std::uint8_t* __restrict in, int count, std::uint8_t* __restrict out) {
  for (int x = 0; x < count; ++x) out[Step * x] = in[x];
}

void BlurPlane(const Plane& plane, const Edges& region, int radius) {
  const Edges window{std::max(0, region.X0 - 3 * radius), std::max(0, region.Y0 - 3 * radius),
                     std::min(plane.Width, region.X1 + 3 * radius), std::min(plane.Height, region.Y1 + 3 * radius)};
  const int width = window.X1 - window.X0, height = window.Y1 - window.Y0;
  WorkBuffers& buffers = WorkBuffers::OfThisThread();
  const std::size_t count = std::size_t(width) * std::size_t(height);
  std::uint8_t* samples = Grown(buffers.Window, count);
  std::uint8_t* other = Grown(buffers.Other, count);
  const auto byteAt = [&](int x, int y) {
    return plane.Data + plane.RowBytes * std::size_t(y) + std::size_t(plane.Step) * std::size_t(x);
  };
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = byteAt(window.X0, window.Y0 + y);
    std::uint8_t* out = samples + std::size_t(width) * y;
    plane.Step == 1 ? Gather<1>(in, width, out) : Gather<2>(in, width, out);
  }
  const int size = 2 * radius + 1;
  const std::uint8_t* result = size <= RoundedDivide::kLargestSize
                                   ? FilterWindow(samples, other, width, height, radius, RoundedDivide(size), buffers)
                                   : FilterWindow(samples, other, width, height, radius, PlainDivide(size), buffers);
  for (int y = region.Y0; y < region.Y1; ++y) {
    const std::uint8_t* in = result + std::size_t(width) * (y - window.Y0) + (region.X0 - window.X0);
    std::uint8_t* out = byteAt(region.X0, y);
    plane.Step == 1 ? Scatter<1>(in, region.X1 - region.X0, out) : Scatter<2>(in, region.X1 - region.X0, out);
  }
}

// An edge rounded down to even (towards minus infinity) and clamped to 0..limit.
int EvenEdge(std::int64_t edge, int limit) {
  const std::int64_t even = edge - (edge & 1);
  return static_cast<int>(std::clamp<std::int64_t>(even, 0, limit));
}

}  // namespace

int Mirror(int position, int count) {
  if (count == 1) return 0;
  const int period = 2 * count - 2;
  const int m = static_cast<int>(std::llabs(static_cast<long long>(position)) % period);
  return m >= count ? period - m : m;
}

void Blur(std::span<std::uint8_t> nv12, int width, int height, const PixelRect& region) {
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
    throw ArgumentError("An NV12 frame needs even, positive sides, not " + std::to_string(width) + "x" +
                        std::to_string(height) + ".");
  }
  const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 3 / 2;
  if (nv12.size() < frameBytes) {
    throw ArgumentError("An NV12 " + std::to_string(width) + "x" + std::to_string(height) + " frame is " +
                            std::to_string(frameBytes) + " bytes.",
                        "nv12");
  }
  if (region.Width <= 0 || region.Height <= 0) return;
  const Edges edges{EvenEdge(std::max(region.X, 0), width), EvenEdge(std::max(region.Y, 0), height),
                    EvenEdge(std::min<std::int64_t>(width, std::int64_t{region.X} + region.Width + 1), width),
                    EvenEdge(std::min<std::int64_t>(height, std::int64_t{region.Y} + region.Height + 1), height)};
  if (edges.X0 >= edges.X1 || edges.Y0 >= edges.Y1) return;

  int radius = std::max(8, height / 60);
  radius = std::max(radius, std::min(std::min(edges.X1 - edges.X0, edges.Y1 - edges.Y0) / 2, height / 8));
  BlurPlane(Plane{nv12.data(), width, height, 1, std::size_t(width)}, edges, radius);

  const Edges chromaEdges{edges.X0 / 2, edges.Y0 / 2, edges.X1 / 2, edges.Y1 / 2};
  const int chromaRadius = std::max(1, radius / 2);
  std::uint8_t* chroma = nv12.data() + std::size_t(width) * std::size_t(height);
  for (int component = 0; component < 2; ++component) {
    BlurPlane(Plane{chroma + component, width / 2, height / 2, 2, std::size_t(width)}, chromaEdges, chromaRadius);
  }
}

}  // namespace pelmorant::Nv12Blur
