#include "model/frames/Nv12Blur.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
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
  std::vector<int> Rows;              // the row each position -r .. height + r reflects to, from index 0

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

// out[k] = divide(totals[k + size] - totals[k]): the box sums of one row from its running totals.
template <typename Divide>
PELMORANT_PIXEL_KERNEL void BoxesFromTotals(const std::int32_t* __restrict totals, int size, int width, Divide divide,
                                            std::uint8_t* __restrict out) {
  for (int k = 0; k < width; ++k) out[k] = divide(totals[k + size] - totals[k]);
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

#if PELMORANT_HAS_AVX2_VERSION

// The vector kernels. The column filter goes a strip of columns at a time, its sums held in
// registers all the way down the window: 32 columns in four registers of eight with AVX2, 64 in
// four of sixteen with AVX-512. The first sums count row 0 once and rows 1..r twice, since -j
// reflects to where j does. Means are computed as RoundedDivide does, in the same
// single-precision steps.
namespace avx2 {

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

// The column filter of 32 columns.

PELMORANT_AVX2_VERSION __m256i Widen(const std::uint8_t* bytes) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

PELMORANT_AVX2_VERSION __m256i Means(__m256i sums, __m256 offset, __m256 inverse) {
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(sums), offset), inverse));
}

PELMORANT_AVX2_VERSION void ColumnStrip(const std::uint8_t* source, std::uint8_t* out, std::size_t width, int height,
                                        int radius, const int* rows, RoundedDivide divide) {
  const __m256 offset = _mm256_set1_ps(divide.Offset), inverse = _mm256_set1_ps(divide.Inverse);
  __m256i twice[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  for (int j = 1; j <= radius; ++j) {
    const std::uint8_t* in = source + width * rows[radius + j];
    for (int q = 0; q < 4; ++q) twice[q] = _mm256_add_epi32(twice[q], Widen(in + 8 * q));
  }
  __m256i sums[4];
  const std::uint8_t* first = source + width * rows[radius];
  for (int q = 0; q < 4; ++q) sums[q] = _mm256_add_epi32(Widen(first + 8 * q), _mm256_slli_epi32(twice[q], 1));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (int k = 0; k < height; ++k) {
    const __m256i low = _mm256_packus_epi32(Means(sums[0], offset, inverse), Means(sums[1], offset, inverse));
    const __m256i high = _mm256_packus_epi32(Means(sums[2], offset, inverse), Means(sums[3], offset, inverse));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + width * k),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order));
    const std::uint8_t* entering = source + width * rows[k + 2 * radius + 1];
    const std::uint8_t* leaving = source + width * rows[k];
    for (int q = 0; q < 4; ++q) {
      sums[q] = _mm256_add_epi32(sums[q], _mm256_sub_epi32(Widen(entering + 8 * q), Widen(leaving + 8 * q)));
    }
  }
}

// Samples back into an interleaved chroma plane, byte x to byte 2x: sixteen at a time widened to
// 16-bit lanes and blended into the even bytes, the odd ones (the other component) kept. A vector
// ends on an odd byte, one past the last sample's, so the last sample goes through Scatter.
PELMORANT_AVX2_VERSION void ScatterPairs(const std::uint8_t* in, int count, std::uint8_t* out) {
  const __m256i even = _mm256_set1_epi16(0x00FF);
  int x = 0;
  for (; x + 16 < count; x += 16) {
    const __m256i wide = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
    __m256i* at = reinterpret_cast<__m256i*>(out + 2 * x);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), wide, even));
  }
  Scatter<2>(in + x, count - x, out + 2 * x);
}

}  // namespace avx2

namespace avx512 {

// Every lane: the masked forms of intrinsics whose plain forms trip a false uninitialised-value
// warning in this compiler's headers.
constexpr __mmask16 kAll = 0xFFFF;

// Sixteen at a time: the totals within each 128-bit lane by two shifted adds, then each lane's
// total carried into the lanes after it (a running total of the four lane totals, shifted up a
// lane), then the total so far, which moves on by the sixteen's last one.
PELMORANT_AVX512_VERSION void RunningTotals(const std::uint8_t* x, int count, std::int32_t total,
                                            std::int32_t* totals) {
  __m512i carry = _mm512_set1_epi32(total);
  const __m512i last = _mm512_set1_epi32(15);
  int j = 0;
  for (; j + 16 <= count; j += 16) {
    __m512i v = _mm512_maskz_cvtepu8_epi32(kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + j)));
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 4));
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 8));
    __m512i lanes = _mm512_maskz_shuffle_epi32(kAll, v, _MM_PERM_DDDD);
    lanes = _mm512_add_epi32(lanes, _mm512_maskz_shuffle_i32x4(0xFFF0, lanes, lanes, _MM_SHUFFLE(2, 1, 0, 0)));
    lanes = _mm512_add_epi32(lanes, _mm512_maskz_shuffle_i32x4(0xFF00, lanes, lanes, _MM_SHUFFLE(1, 0, 0, 0)));
    v = _mm512_add_epi32(v, _mm512_maskz_shuffle_i32x4(0xFFF0, lanes, lanes, _MM_SHUFFLE(2, 1, 0, 0)));
    _mm512_storeu_si512(totals + j, _mm512_add_epi32(v, carry));
    carry = _mm512_add_epi32(carry, _mm512_maskz_permutexvar_epi32(kAll, last, v));
  }
  RunningTotalsScalar(x + j, count - j, j > 0 ? totals[j - 1] : total, totals + j);
}

PELMORANT_AVX512_VERSION __m512i Widen(const std::uint8_t* bytes) {
  return _mm512_maskz_cvtepu8_epi32(kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

PELMORANT_AVX512_VERSION __m128i Means(__m512i sums, __m512 offset, __m512 inverse) {
  return _mm512_maskz_cvtepi32_epi8(
      kAll, _mm512_maskz_cvttps_epi32(
                kAll, _mm512_mul_ps(_mm512_add_ps(_mm512_maskz_cvtepi32_ps(kAll, sums), offset), inverse)));
}

// The box sums of one row from its running totals, as BoxesFromTotals.
PELMORANT_AVX512_VERSION void Boxes(const std::int32_t* totals, int size, int width, RoundedDivide divide,
                                    std::uint8_t* out) {
  const __m512 offset = _mm512_set1_ps(divide.Offset), inverse = _mm512_set1_ps(divide.Inverse);
  int k = 0;
  for (; k + 16 <= width; k += 16) {
    const __m512i sums = _mm512_sub_epi32(_mm512_loadu_si512(totals + k + size), _mm512_loadu_si512(totals + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), Means(sums, offset, inverse));
  }
  for (; k < width; ++k) out[k] = divide(totals[k + size] - totals[k]);
}

// The column filter of 64 columns.
PELMORANT_AVX512_VERSION void ColumnStrip(const std::uint8_t* source, std::uint8_t* out, std::size_t width, int height,
                                          int radius, const int* rows, RoundedDivide divide) {
  const __m512 offset = _mm512_set1_ps(divide.Offset), inverse = _mm512_set1_ps(divide.Inverse);
  __m512i twice[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
  for (int j = 1; j <= radius; ++j) {
    const std::uint8_t* in = source + width * rows[radius + j];
    for (int q = 0; q < 4; ++q) twice[q] = _mm512_add_epi32(twice[q], Widen(in + 16 * q));
  }
  __m512i sums[4];
  const std::uint8_t* first = source + width * rows[radius];
  for (int q = 0; q < 4; ++q)
    sums[q] = _mm512_add_epi32(Widen(first + 16 * q), _mm512_maskz_slli_epi32(kAll, twice[q], 1));
  for (int k = 0; k < height; ++k) {
    std::uint8_t* row = out + width * k;
    for (int q = 0; q < 4; ++q) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16 * q), Means(sums[q], offset, inverse));
    }
    const std::uint8_t* entering = source + width * rows[k + 2 * radius + 1];
    const std::uint8_t* leaving = source + width * rows[k];
    for (int q = 0; q < 4; ++q) {
      sums[q] = _mm512_add_epi32(sums[q], _mm512_sub_epi32(Widen(entering + 16 * q), Widen(leaving + 16 * q)));
    }
  }
}

// As avx2::ScatterPairs, thirty-two at a time.
PELMORANT_AVX512_VERSION void ScatterPairs(const std::uint8_t* in, int count, std::uint8_t* out) {
  constexpr __mmask64 kEven = 0x5555555555555555;
  int x = 0;
  for (; x + 32 < count; x += 32) {
    const __m512i wide =
        _mm512_maskz_cvtepu8_epi16(0xFFFFFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)));
    _mm512_storeu_si512(out + 2 * x, _mm512_mask_blend_epi8(kEven, _mm512_loadu_si512(out + 2 * x), wide));
  }
  Scatter<2>(in + x, count - x, out + 2 * x);
}

}  // namespace avx512

#endif

// Samples back into an interleaved chroma plane in `set`.
void ScatterPairs(InstructionSet set, const std::uint8_t* in, int count, std::uint8_t* out) {
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx512) return avx512::ScatterPairs(in, count, out);
  if (set == InstructionSet::Avx2) return avx2::ScatterPairs(in, count, out);
#endif
  Scatter<2>(in, count, out);
}

// The running totals of one row in `set`.
void RunningTotals(InstructionSet set, const std::uint8_t* x, int count, std::int32_t total, std::int32_t* totals) {
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx512) return avx512::RunningTotals(x, count, total, totals);
  if (set == InstructionSet::Avx2) return avx2::RunningTotals(x, count, total, totals);
#endif
  RunningTotalsScalar(x, count, total, totals);
}

// The box sums of one row in `set`.
template <typename Divide>
void Boxes(InstructionSet set, const std::int32_t* totals, int size, int width, Divide divide, std::uint8_t* out) {
#if PELMORANT_HAS_AVX2_VERSION
  if constexpr (std::is_same_v<Divide, RoundedDivide>) {
    if (set == InstructionSet::Avx512) return avx512::Boxes(totals, size, width, divide, out);
  }
#endif
  BoxesFromTotals(totals, size, width, divide, out);
}

// to[j] = from[-j] for j below `count`: eight bytes at a time, reversed in a register.
void CopyReversed(const std::uint8_t* from, int count, std::uint8_t* __restrict to) {
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    std::uint64_t block;
    std::memcpy(&block, from - j - 7, sizeof block);
    block = __builtin_bswap64(block);
    std::memcpy(to + j, &block, sizeof block);
  }
  for (; j < count; ++j) to[j] = from[-j];
}

// The `radius` samples before a line of `count` (positions -radius..-1) and after it (count..),
// reflected into it.
void ReflectMargins(const std::uint8_t* __restrict line, int count, int radius, std::uint8_t* __restrict before,
                    std::uint8_t* __restrict after) {
  if (radius < count) {
    CopyReversed(line + radius, radius, before);
    CopyReversed(line + count - 2, radius, after);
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
void FilterRows(InstructionSet set, std::uint8_t* window, int width, int height, int radius, Divide divide,
                WorkBuffers& buffers) {
  const int size = 2 * radius + 1;
  std::int32_t* totals = Grown(buffers.Totals, std::size_t(width) + std::size_t(2 * radius) + 1);
  std::uint8_t* before = Grown(buffers.Margins, 2 * std::size_t(radius));
  std::uint8_t* after = before + radius;
  for (int row = 0; row < height; ++row) {
    std::uint8_t* samples = window + std::size_t(width) * row;
    ReflectMargins(samples, width, radius, before, after);
    totals[0] = 0;
    RunningTotals(set, before, radius, 0, totals + 1);
    RunningTotals(set, samples, width, totals[radius], totals + radius + 1);
    RunningTotals(set, after, radius, totals[radius + width], totals + radius + width + 1);
    Boxes(set, totals, size, width, divide, samples);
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
// side, so that the rows stream through memory. `rows[p + radius]` is the row position p reflects to.
template <typename Divide>
void FilterColumns(const std::uint8_t* source, std::uint8_t* out, int width, int height, int radius, const int* rows,
                   Divide divide, WorkBuffers& buffers) {
  std::int32_t* sums = Grown(buffers.Sums, std::size_t(width));
  std::fill(sums, sums + width, 0);
  const auto rowAt = [&](int position) { return source + std::size_t(width) * rows[position + radius]; };
  for (int j = -radius; j <= radius; ++j) AddRow(rowAt(j), sums, width);
  for (int k = 0; k < height; ++k) {
    ColumnStep(rowAt(k + radius + 1), rowAt(k - radius), sums, out + std::size_t(width) * k, width, divide);
  }
}

// The column filter in `set`: strips of the set's width from the left, the last one moved back
// to end at the right edge (its columns come out the same twice); a window narrower than a
// strip, or a box too large for RoundedDivide, goes through FilterColumns.
template <typename Divide>
void FilterColumns(InstructionSet set, const std::uint8_t* source, std::uint8_t* out, int width, int height, int radius,
                   const int* rows, Divide divide, WorkBuffers& buffers) {
#if PELMORANT_HAS_AVX2_VERSION
  if constexpr (std::is_same_v<Divide, RoundedDivide>) {
    const int strip = set == InstructionSet::Avx512 ? 64 : set == InstructionSet::Avx2 ? 32 : width + 1;
    if (width >= strip) {
      for (int column = 0;; column += strip) {
        const int at = std::min(column, width - strip);
        set == InstructionSet::Avx512
            ? avx512::ColumnStrip(source + at, out + at, std::size_t(width), height, radius, rows, divide)
            : avx2::ColumnStrip(source + at, out + at, std::size_t(width), height, radius, rows, divide);
        if (at == width - strip) return;
      }
    }
  }
#endif
  FilterColumns(source, out, width, height, radius, rows, divide, buffers);
}

// Three passes of the box filter, rows then columns, over the whole window; the columns go from
// one buffer to the other and back. Returns the buffer that holds the result.
template <typename Divide>
const std::uint8_t* FilterWindow(InstructionSet set, std::uint8_t* window, std::uint8_t* other, int width, int height,
                                 int radius, Divide divide, WorkBuffers& buffers) {
  int* rows = Grown(buffers.Rows, std::size_t(height) + 2 * std::size_t(radius) + 1);
  for (int position = -radius; position <= height + radius; ++position)
    rows[position + radius] = Mirror(position, height);
  for (int pass = 0; pass < 3; ++pass) {
    FilterRows(set, window, width, height, radius, divide, buffers);
    FilterColumns(set, window, other, width, height, radius, rows, divide, buffers);
    std::swap(window, other);
  }
  return window;
}

void BlurPlane(InstructionSet set, const Plane& plane, const Edges& region, int radius) {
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
  const std::uint8_t* result =
      size <= RoundedDivide::kLargestSize
          ? FilterWindow(set, samples, other, width, height, radius, RoundedDivide(size), buffers)
          : FilterWindow(set, samples, other, width, height, radius, PlainDivide(size), buffers);
  for (int y = region.Y0; y < region.Y1; ++y) {
    const std::uint8_t* in = result + std::size_t(width) * (y - window.Y0) + (region.X0 - window.X0);
    std::uint8_t* out = byteAt(region.X0, y);
    plane.Step == 1 ? Scatter<1>(in, region.X1 - region.X0, out) : ScatterPairs(set, in, region.X1 - region.X0, out);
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
  const InstructionSet best = Runs(InstructionSet::Avx512) ? InstructionSet::Avx512
                              : Runs(InstructionSet::Avx2) ? InstructionSet::Avx2
                                                           : InstructionSet::Baseline;
  Blur(best, nv12, width, height, region);
}

void Blur(InstructionSet set, std::span<std::uint8_t> nv12, int width, int height, const PixelRect& region) {
  if (!Runs(set)) throw ArgumentError("This processor lacks the instruction set.", "set");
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
  BlurPlane(set, Plane{nv12.data(), width, height, 1, std::size_t(width)}, edges, radius);

  const Edges chromaEdges{edges.X0 / 2, edges.Y0 / 2, edges.X1 / 2, edges.Y1 / 2};
  const int chromaRadius = std::max(1, radius / 2);
  std::uint8_t* chroma = nv12.data() + std::size_t(width) * std::size_t(height);
  for (int component = 0; component < 2; ++component) {
    BlurPlane(set, Plane{chroma + component, width / 2, height / 2, 2, std::size_t(width)}, chromaEdges, chromaRadius);
  }
}

}  // namespace pelmorant::Nv12Blur
