#include "model/frames/Nv12Blur.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/frames/Nv12BlurAvx2.h"
#include "model/frames/RoundedDivide.h"
#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::Nv12Blur {
namespace {

// One plane of samples: `step` bytes from one sample to the next, `rowBytes` from row to row.
// With two components, the sample at Data and the one after it are blurred together, as two
// interleaved planes.
struct Plane {
  std::uint8_t* Data;
  int Width;
  int Height;
  int Step;
  std::size_t RowBytes;
  int Components = 1;
};

// A rectangle by its edges, right and bottom exclusive.
struct Edges {
  int X0, Y0, X1, Y1;
};

// The working buffers of the calling thread, grown when a larger window comes.
struct WorkBuffers {
  std::vector<CacheLine> Window;      // the window's samples
  std::vector<CacheLine> Other;       // the column pass writes here, and the next one back
  std::vector<std::uint8_t> Margins;  // one row's reflections beyond its two ends
  std::vector<std::int32_t> Totals;   // running totals along one row, extended by its reflections
  std::vector<std::int32_t> Sums;     // one running sum per window column
  std::vector<std::uint8_t> Columns;  // a band of rows turned into columns, with reflected ends
  std::vector<std::uint8_t> Means;    // the band's filtered columns
  std::vector<int> Rows;              // the row each position -r .. height + r reflects to, from index 0

  static WorkBuffers& OfThisThread() {
    thread_local WorkBuffers buffers;
    return buffers;
  }
};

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

namespace avx2 {

// The even bytes of an interleaved chroma row (the odd ones when `in` starts on an odd byte:
// the last read stops at the final sample), thirty-two at a time: the low bytes of two vectors of
// 16-bit lanes packed, which interleaves their 128-bit lanes, and put back in order.
PELMORANT_AVX2_VERSION void GatherPairs(const std::uint8_t* in, int count, std::uint8_t* out) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  int x = 0;
  for (; x + 32 < count; x += 32) {
    const __m256i* at = reinterpret_cast<const __m256i*>(in + 2 * x);
    const __m256i packed = _mm256_packus_epi16(_mm256_and_si256(_mm256_loadu_si256(at), low),
                                               _mm256_and_si256(_mm256_loadu_si256(at + 1), low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(packed, 0xD8));
  }
  Gather<2>(in + 2 * x, count - x, out + x);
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

// A mask of the first `count` of sixteen lanes.
inline __mmask16 SixteenOf(std::size_t count) { return count >= 16 ? kAll : __mmask16((1u << count) - 1); }

// The `mask`ed of sixteen bytes widened to 32 bits, the others 0.
PELMORANT_AVX512_VERSION __m512i Widen(__mmask16 mask, const std::uint8_t* bytes) {
  return _mm512_maskz_cvtepu8_epi32(mask, _mm_maskz_loadu_epi8(mask, bytes));
}

// The rounded means of sixteen box sums as one fused multiply-add, sum x (1 / size) + offset x
// (1 / size), truncated. Exact as RoundedDivide: the true quotient lies at least 0.5 / size from
// a whole number, 0.5 / 4095 or more, and the three roundings err by less than 2^-24 x 520.
PELMORANT_AVX512_VERSION __m512i FusedMeans(__m512i sums, __m512 scale, __m512 offset) {
  return _mm512_maskz_cvttps_epi32(kAll, _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(kAll, sums), scale, offset));
}

// The column filter along whole rows, sixteen columns at a time (the last sixteen masked), their
// running sums in `sums`: the rows stream through memory in order, which the prefetchers follow.
// The first sums count row 0 once and rows 1..r twice, since -j reflects to where j does. The
// mean is one fused multiply-add from the sum, exact as RoundedDivide (see FusedMeans).
PELMORANT_AVX512_VERSION void FilterColumns(const std::uint8_t* source, const RowsOut& out, std::size_t width,
                                            int height, int radius, const int* rows, RoundedDivide divide,
                                            std::int32_t* sums) {
  const auto maskAt = [&](std::size_t c) { return SixteenOf(width - c); };
  const std::uint8_t* first = source + width * rows[radius];
  for (std::size_t c = 0; c < width; c += 16)
    _mm512_mask_storeu_epi32(sums + c, maskAt(c), Widen(maskAt(c), first + c));
  for (int j = 1; j <= radius; ++j) {
    const std::uint8_t* in = source + width * rows[radius + j];
    for (std::size_t c = 0; c < width; c += 16) {
      const __mmask16 mask = maskAt(c);
      const __m512i twice = _mm512_maskz_slli_epi32(kAll, Widen(mask, in + c), 1);
      _mm512_mask_storeu_epi32(sums + c, mask, _mm512_add_epi32(_mm512_maskz_loadu_epi32(mask, sums + c), twice));
    }
  }
  const __m512 scale = _mm512_set1_ps(divide.Inverse), offset = _mm512_set1_ps(divide.Offset * divide.Inverse);
  const std::size_t whole = width & ~std::size_t{15};
  for (int k = 0; k < height; ++k) {
    const std::uint8_t* entering = source + width * rows[k + 2 * radius + 1];
    const std::uint8_t* leaving = source + width * rows[k];
    std::uint8_t* row = out.Row(k);
    for (std::size_t c = 0; c < whole; c += 16) {
      __m512i total = _mm512_loadu_si512(sums + c);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + c),
                       _mm512_maskz_cvtepi32_epi8(kAll, FusedMeans(total, scale, offset)));
      total = _mm512_add_epi32(total, _mm512_sub_epi32(Widen(entering + c), Widen(leaving + c)));
      _mm512_storeu_si512(sums + c, total);
    }
    if (whole < width) {
      const __mmask16 mask = SixteenOf(width - whole);
      __m512i total = _mm512_maskz_loadu_epi32(mask, sums + whole);
      _mm_mask_storeu_epi8(row + whole, mask, _mm512_maskz_cvtepi32_epi8(kAll, FusedMeans(total, scale, offset)));
      total = _mm512_add_epi32(total, _mm512_sub_epi32(Widen(mask, entering + whole), Widen(mask, leaving + whole)));
      _mm512_mask_storeu_epi32(sums + whole, mask, total);
    }
  }
}

// The row filter goes a band of sixteen rows at a time, turned into columns: the band is
// transposed into `columns` (one sixteen-byte entry a window column, the band's rows as its
// bytes, reflected entries beyond both ends), filtered down those entries with the sixteen sums
// in one register, and the means transposed back into the rows. The transposes go 16x16 bytes in
// each 128-bit lane of sixteen registers.

// 4-bit numbers with their bits reversed.
constexpr int kReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// Transposes the 16x16 bytes in each 128-bit lane of x: when x[i] holds row kReversed[i] of a
// block, x[k] ends up holding its column k. Each step interleaves x[i] with x[i + 8], units of
// twice the size the step before.
PELMORANT_AVX512_VERSION inline __attribute__((always_inline)) void TransposeLanes(__m512i* x) {
  __m512i y[16];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    y[2 * i] = _mm512_unpacklo_epi8(x[i], x[i + 8]);
    y[2 * i + 1] = _mm512_unpackhi_epi8(x[i], x[i + 8]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    x[2 * i] = _mm512_unpacklo_epi16(y[i], y[i + 8]);
    x[2 * i + 1] = _mm512_unpackhi_epi16(y[i], y[i + 8]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    y[2 * i] = _mm512_maskz_unpacklo_epi32(kAll, x[i], x[i + 8]);
    y[2 * i + 1] = _mm512_maskz_unpackhi_epi32(kAll, x[i], x[i + 8]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    x[2 * i] = _mm512_maskz_unpacklo_epi64(0xFF, y[i], y[i + 8]);
    x[2 * i + 1] = _mm512_maskz_unpackhi_epi64(0xFF, y[i], y[i + 8]);
  }
}

// The sixteen-byte lanes of `block` into the entries (of 16 bytes each) at `to`, `to` + 16 x 16,
// `to` + 32 x 16 and `to` + 48 x 16.
PELMORANT_AVX512_VERSION void StoreLanes(__m512i block, std::uint8_t* to) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm512_maskz_extracti32x4_epi32(0xF, block, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 256), _mm512_maskz_extracti32x4_epi32(0xF, block, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 512), _mm512_maskz_extracti32x4_epi32(0xF, block, 2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 768), _mm512_maskz_extracti32x4_epi32(0xF, block, 3));
}

// The same for entries `at`, `at` + 16, `at` + 32 and `at` + 48 of `entries`, those below `count`
// only.
PELMORANT_AVX512_VERSION void StoreLanes(__m512i block, std::uint8_t* entries, int at, int count) {
  std::uint8_t* to = entries + 16 * std::size_t(at);
  if (at < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm512_maskz_extracti32x4_epi32(0xF, block, 0));
  if (at + 16 < count)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 256), _mm512_maskz_extracti32x4_epi32(0xF, block, 1));
  if (at + 32 < count)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 512), _mm512_maskz_extracti32x4_epi32(0xF, block, 2));
  if (at + 48 < count)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 768), _mm512_maskz_extracti32x4_epi32(0xF, block, 3));
}

// The mask of the first min(count, 64) bytes of 64.
inline __mmask64 SixtyFourOf(int count) { return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1; }

// Where the mean of window column x goes among the means of a band, so that the back transpose
// loads whole registers: entries 4i..4i + 3 of each 64 are the rows kReversed[i] of its four lanes.
inline std::size_t MeanEntry(int x) { return std::size_t((x & ~63) + 4 * kReversed[x & 15] + ((x >> 4) & 3)); }

// Box filter of every row of `source` into `window`, as FilterRows. `columns` holds width + 2r + 1
// entries of sixteen bytes, `means` width rounded up to 64.
PELMORANT_AVX512_VERSION void FilterRows(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* window,
                                         int width, int height, int radius, RoundedDivide divide, std::uint8_t* columns,
                                         std::uint8_t* means) {
  const __m512 scale = _mm512_set1_ps(divide.Inverse), offset = _mm512_set1_ps(divide.Offset * divide.Inverse);
  const std::size_t pitch = std::size_t(width);
  for (int y = 0; y < height; y += 16) {
    const int band = std::min(16, height - y);
    // Rows past the window's end repeat its last row; they are read, never written.
    const std::uint8_t* in[16];
    for (int i = 0; i < 16; ++i) in[i] = source + sourcePitch * std::size_t(y + std::min(kReversed[i], band - 1));
    std::uint8_t* entries = columns + 16 * std::size_t(radius);
    const int whole = width & ~63;
    for (int c = 0; c < width; c += 64) {
      const __mmask64 mask = SixtyFourOf(width - c);
      __m512i x[16];
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) x[i] = _mm512_maskz_loadu_epi8(mask, in[i] + c);
      TransposeLanes(x);
      if (c < whole) {
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) StoreLanes(x[k], entries + 16 * std::size_t(c + k));
      } else {
        for (int k = 0; k < 16; ++k) StoreLanes(x[k], entries, c + k, width);
      }
    }
    for (int p = 1; p <= radius; ++p) {
      const int after = width - 1 + p;
      const int from = radius < width ? p : Mirror(-p, width),
                fromAfter = radius < width ? width - 1 - p : Mirror(after, width);
      std::memcpy(columns + 16 * std::size_t(radius - p), columns + 16 * std::size_t(radius + from), 16);
      std::memcpy(columns + 16 * std::size_t(radius + after), columns + 16 * std::size_t(radius + fromAfter), 16);
    }
    __m512i twice = _mm512_setzero_si512();
    for (int j = 1; j <= radius; ++j) twice = _mm512_add_epi32(twice, Widen(columns + 16 * std::size_t(radius + j)));
    __m512i sums = _mm512_add_epi32(Widen(columns + 16 * std::size_t(radius)), _mm512_maskz_slli_epi32(kAll, twice, 1));
    // Sixteen columns a round, their means' places a constant apart; then the rest one by one.
    // Meanwhile the next band is fetched, four of its lines a round: sixteen rows at once are more
    // streams than the prefetchers follow.
    const int lineCount = (width + 63) / 64, nextRows = std::min(16, height - y - 16);
    int fetchRow = 0, fetchLine = 0;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
      for (int n = 0; n < 4 && fetchRow < nextRows; ++n) {
        _mm_prefetch(reinterpret_cast<const char*>(source + sourcePitch * std::size_t(y + 16 + fetchRow) +
                                                   64 * std::size_t(fetchLine)),
                     _MM_HINT_T0);
        if (++fetchLine == lineCount) {
          fetchLine = 0;
          ++fetchRow;
        }
      }
      std::uint8_t* to = means + 16 * MeanEntry(x);
      const std::uint8_t* leaving = columns + 16 * std::size_t(x);
#pragma GCC unroll 16
      for (int j = 0; j < 16; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 64 * kReversed[j]),
                         _mm512_maskz_cvtepi32_epi8(kAll, FusedMeans(sums, scale, offset)));
        sums = _mm512_add_epi32(
            sums, _mm512_sub_epi32(Widen(leaving + 16 * (std::size_t(2 * radius + 1) + j)), Widen(leaving + 16 * j)));
      }
    }
    for (; x < width; ++x) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(means + 16 * MeanEntry(x)),
                       _mm512_maskz_cvtepi32_epi8(kAll, FusedMeans(sums, scale, offset)));
      const std::uint8_t* leaving = columns + 16 * std::size_t(x);
      sums =
          _mm512_add_epi32(sums, _mm512_sub_epi32(Widen(leaving + 16 * std::size_t(2 * radius + 1)), Widen(leaving)));
    }
    for (int c = 0; c < width; c += 64) {
      const __mmask64 mask = SixtyFourOf(width - c);
      __m512i x[16];
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) x[i] = _mm512_loadu_si512(means + 16 * std::size_t(c + 4 * i));
      TransposeLanes(x);
      if (band == 16 && c < whole) {
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) _mm512_storeu_si512(window + pitch * std::size_t(y + k) + c, x[k]);
      } else {
        for (int k = 0; k < band; ++k) _mm512_mask_storeu_epi8(window + pitch * std::size_t(y + k) + c, mask, x[k]);
      }
    }
  }
}

// The even bytes of an interleaved chroma row (the odd ones when `in` starts on an odd byte:
// the last read stops at the final sample), thirty-two at a time as the low bytes of 16-bit lanes.
PELMORANT_AVX512_VERSION void GatherPairs(const std::uint8_t* in, int count, std::uint8_t* out) {
  int x = 0;
  for (; x + 32 < count; x += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm512_maskz_cvtepi16_epi8(0xFFFFFFFF, _mm512_loadu_si512(in + 2 * x)));
  }
  Gather<2>(in + 2 * x, count - x, out + x);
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

// Samples out of an interleaved chroma plane in `set`.
void GatherPairs(InstructionSet set, const std::uint8_t* in, int count, std::uint8_t* out) {
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx512) return avx512::GatherPairs(in, count, out);
  if (set == InstructionSet::Avx2) return avx2::GatherPairs(in, count, out);
#endif
  Gather<2>(in, count, out);
}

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
#endif
  RunningTotalsScalar(x, count, total, totals);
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

// Box filter of every row of `source` (rows `sourcePitch` apart, or `window` itself) into
// `window`: output k is the rounded mean of the 2r + 1 samples around k, positions beyond the ends
// reflected. Each row's running totals are taken over the row extended by its reflections
// (totals[e + 1] up to extended position e, which is row position e - r), so each box is a
// difference of two totals.
// Rows of two interleaved components go to FilterRowsAvx2, which takes every window FiltersPairs
// gives it.
template <typename Divide>
void FilterRows(InstructionSet set, const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* window,
                int width, int height, int radius, int components, Divide divide, WorkBuffers& buffers) {
#if PELMORANT_HAS_AVX2_VERSION
  if constexpr (std::is_same_v<Divide, RoundedDivide>) {
    if (components == 2) {
      FilterRowsAvx2(source, sourcePitch, window, width, height, radius, 2);
      return;
    }
    if (set == InstructionSet::Avx512) {
      std::uint8_t* columns = Grown(buffers.Columns, 16 * (std::size_t(width) + 2 * std::size_t(radius) + 1));
      std::uint8_t* means = Grown(buffers.Means, 16 * ((std::size_t(width) + 63) & ~std::size_t{63}));
      return avx512::FilterRows(source, sourcePitch, window, width, height, radius, divide, columns, means);
    }
    if (set == InstructionSet::Avx2 && FilterRowsAvx2(source, sourcePitch, window, width, height, radius, 1)) return;
  }
#endif
  const int size = 2 * radius + 1;
  std::int32_t* totals = Grown(buffers.Totals, std::size_t(width) + std::size_t(2 * radius) + 1);
  std::uint8_t* before = Grown(buffers.Margins, 2 * std::size_t(radius));
  std::uint8_t* after = before + radius;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* samples = source + sourcePitch * std::size_t(row);
    ReflectMargins(samples, width, radius, before, after);
    totals[0] = 0;
    RunningTotals(set, before, radius, 0, totals + 1);
    RunningTotals(set, samples, width, totals[radius], totals + radius + 1);
    RunningTotals(set, after, radius, totals[radius + width], totals + radius + width + 1);
    BoxesFromTotals(totals, size, width, divide, window + std::size_t(width) * row);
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
void FilterColumns(const std::uint8_t* source, const RowsOut& out, int width, int height, int radius, const int* rows,
                   Divide divide, WorkBuffers& buffers) {
  std::int32_t* sums = Grown(buffers.Sums, std::size_t(width));
  std::fill(sums, sums + width, 0);
  const auto rowAt = [&](int position) { return source + std::size_t(width) * rows[position + radius]; };
  for (int j = -radius; j <= radius; ++j) AddRow(rowAt(j), sums, width);
  for (int k = 0; k < height; ++k) {
    ColumnStep(rowAt(k + radius + 1), rowAt(k - radius), sums, out.Row(k), width, divide);
  }
}

// The column filter in `set`: AVX-512 along whole rows; AVX2 by FilterColumnsAvx2 where it takes
// the window; a box too large for RoundedDivide, or a window AVX2 does not take, goes through
// FilterColumns.
template <typename Divide>
void FilterColumns(InstructionSet set, const std::uint8_t* source, const RowsOut& out, int width, int height,
                   int radius, const int* rows, Divide divide, WorkBuffers& buffers) {
#if PELMORANT_HAS_AVX2_VERSION
  if constexpr (std::is_same_v<Divide, RoundedDivide>) {
    if (set == InstructionSet::Avx512) {
      return avx512::FilterColumns(source, out, std::size_t(width), height, radius, rows, divide,
                                   Grown(buffers.Sums, std::size_t(width)));
    }
    if (set == InstructionSet::Avx2 && FilterColumnsAvx2(source, out, width, height, radius, rows)) return;
  }
#endif
  FilterColumns(source, out, width, height, radius, rows, divide, buffers);
}

// Three passes of the box filter, rows then columns, over the whole window (rows of `components`
// interleaved lines of `width` samples). The first row pass reads `source` (rows `sourcePitch`
// apart) into `window`; the columns go from one buffer to the other and back, the last pass's rows
// in `direct`'s range into the frame (its Window unused). Returns the buffer that holds the other
// rows of the result.
template <typename Divide>
const std::uint8_t* FilterWindow(InstructionSet set, const std::uint8_t* source, std::size_t sourcePitch,
                                 std::uint8_t* window, std::uint8_t* other, RowsOut direct, int width, int height,
                                 int components, int radius, Divide divide, WorkBuffers& buffers) {
  int* rows = Grown(buffers.Rows, std::size_t(height) + 2 * std::size_t(radius) + 1);
  for (int position = -radius; position <= height + radius; ++position)
    rows[position + radius] = Mirror(position, height);
  const int bytes = components * width;
  for (int pass = 0; pass < 3; ++pass) {
    FilterRows(set, source, sourcePitch, window, width, height, radius, components, divide, buffers);
    RowsOut out = pass == 2 ? direct : RowsOut{};
    out.Window = other;
    out.WindowPitch = std::size_t(bytes);
    FilterColumns(set, window, out, bytes, height, radius, rows, divide, buffers);
    std::swap(window, other);
    source = window;
    sourcePitch = std::size_t(bytes);
  }
  return window;
}

// Whether `set` blurs both chroma components of a window of `width` samples together, interleaved
// as they are in the frame.
bool FiltersPairs(InstructionSet set, int width, int radius) {
#if PELMORANT_HAS_AVX2_VERSION
  return set == InstructionSet::Avx2 && TakesAvx2(width, 2, radius);
#else
  return false;
#endif
}

// A luma plane, or a chroma pair, is read in place by the first pass and, when the window has the
// region's columns, written in place by the last; a single chroma component is gathered into the
// window and scattered back.
void BlurPlane(InstructionSet set, const Plane& plane, const Edges& region, int radius) {
  const Edges window{std::max(0, region.X0 - 3 * radius), std::max(0, region.Y0 - 3 * radius),
                     std::min(plane.Width, region.X1 + 3 * radius), std::min(plane.Height, region.Y1 + 3 * radius)};
  const int width = window.X1 - window.X0, height = window.Y1 - window.Y0;
  if (plane.Components == 2 && !FiltersPairs(set, width, radius)) {
    for (int component = 0; component < 2; ++component) {
      BlurPlane(set, Plane{plane.Data + component, plane.Width, plane.Height, plane.Step, plane.RowBytes}, region,
                radius);
    }
    return;
  }
  const int components = plane.Components, bytes = components * width;
  WorkBuffers& buffers = WorkBuffers::OfThisThread();
  const std::size_t count = std::size_t(bytes) * std::size_t(height);
  std::uint8_t* samples = GrownBytes(buffers.Window, count);
  std::uint8_t* other = GrownBytes(buffers.Other, count);
  const auto byteAt = [&](int x, int y) {
    return plane.Data + plane.RowBytes * std::size_t(y) + std::size_t(plane.Step) * std::size_t(x);
  };
  const bool contiguous = plane.Step == components;
  if (!contiguous) {
    for (int y = 0; y < height; ++y)
      GatherPairs(set, byteAt(window.X0, window.Y0 + y), width, samples + std::size_t(width) * y);
  }
  const std::uint8_t* source = contiguous ? byteAt(window.X0, window.Y0) : samples;
  const std::size_t sourcePitch = contiguous ? plane.RowBytes : std::size_t(bytes);
  RowsOut direct{};
  if (contiguous && window.X0 == region.X0 && window.X1 == region.X1) {
    direct = {nullptr, 0, byteAt(region.X0, region.Y0), plane.RowBytes, region.Y0 - window.Y0, region.Y1 - window.Y0};
  }
  const int size = 2 * radius + 1;
  const std::uint8_t* result = size <= RoundedDivide::kLargestSize
                                   ? FilterWindow(set, source, sourcePitch, samples, other, direct, width, height,
                                                  components, radius, RoundedDivide(size), buffers)
                                   : FilterWindow(set, source, sourcePitch, samples, other, direct, width, height,
                                                  components, radius, PlainDivide(size), buffers);
  if (direct.End > direct.First) return;
  const int regionBytes = components * (region.X1 - region.X0);
  for (int y = region.Y0; y < region.Y1; ++y) {
    const std::uint8_t* in = result + std::size_t(bytes) * (y - window.Y0) + components * (region.X0 - window.X0);
    std::uint8_t* out = byteAt(region.X0, y);
    contiguous ? Scatter<1>(in, regionBytes, out) : ScatterPairs(set, in, regionBytes, out);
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
  BlurPlane(set, Plane{chroma, width / 2, height / 2, 2, std::size_t(width), 2}, chromaEdges, chromaRadius);
}

}  // namespace pelmorant::Nv12Blur
