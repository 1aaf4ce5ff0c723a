#include "model/frames/Nv12BlurAvx2.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "model/frames/Nv12Blur.h"
#include "model/frames/RoundedDivide.h"
#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>

namespace pelmorant::Nv12Blur {
// Named, so that a unity build with the blur's own kernels keeps the two files' names apart.
namespace lanes16 {
namespace {

// Each 16-bit lane holds one box, in one of two forms that both give the exact rounded mean:
// - Short boxes (up to 255 samples) hold t = sum + size / 2 + Extra, at most 255 x 255 + 128,
//   and take the mean as (t x Multiplier) >> (16 + Shift): division by the box size as a
//   multiply, with 2^(16 + Shift) / size rounded up by e where t x e < 2^(16 + Shift) for every t
//   the box can hold, else rounded down by f with Extra 1, where (t + 1) x f <= 2^(16 + Shift).
// - Long boxes (more than 255 samples) hold the mean and the remainder t - mean x size
//   (t = sum + size / 2): a step changes the sum by at most 255, less than the box, so the
//   remainder leaves 0..size - 1 by less than a box and the mean moves by one at most.
struct ShortDivision {
  int Extra, Multiplier, Shift;
};

std::optional<ShortDivision> ShortDivisionFor(int size) {
  if (size > 255) return std::nullopt;
  const std::uint64_t largest = 255 * std::uint64_t(size) + std::uint64_t(size / 2), divisor = std::uint64_t(size);
  for (int shift = 15; shift >= 0; --shift) {
    const std::uint64_t power = std::uint64_t{1} << (16 + shift);
    const std::uint64_t up = (power + divisor - 1) / divisor, down = power / divisor;
    if (up < 65536 && largest * (up * divisor - power) < power) return ShortDivision{0, int(up), shift};
    const std::uint64_t below = power - down * divisor;
    if (down < 65536 && below > 0 && (largest + 1) * below <= power) return ShortDivision{1, int(down), shift};
  }
  return std::nullopt;
}

// Sixteen bytes widened to 16-bit lanes.
PELMORANT_AVX2_VERSION inline __m256i Widen(const std::uint8_t* bytes) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// How sixteen box sums change when the samples at `entering` come in and those at `leaving` go.
PELMORANT_AVX2_VERSION inline __m256i Change(const std::uint8_t* entering, const std::uint8_t* leaving) {
  return _mm256_sub_epi16(Widen(entering), Widen(leaving));
}

// The 32-bit lanes of `low` (lanes 0..7) and `high` (8..15), each within 0..65,535, as sixteen
// 16-bit lanes in order.
PELMORANT_AVX2_VERSION inline __m256i Narrowed(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
}

// Sixteen means as bytes in order; two sixteens as 32.
PELMORANT_AVX2_VERSION inline __m128i Bytes(__m256i means) {
  return _mm_packus_epi16(_mm256_castsi256_si128(means), _mm256_extracti128_si256(means, 1));
}

PELMORANT_AVX2_VERSION inline __m256i Bytes(__m256i first, __m256i second) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// The two forms share their shape: Start from the boxes' sums in 32-bit lanes (0..7 and 8..15),
// Means, Move by the change of the sums, and Load and Store of kVectors vectors.
class ShortBoxes {
 public:
  static constexpr int kVectors = 1;
  struct State {
    __m256i Totals;
  };

  PELMORANT_AVX2_VERSION ShortBoxes(int size, const ShortDivision& division)
      : extra_(_mm256_set1_epi32(size / 2 + division.Extra)),
        multiplier_(_mm256_set1_epi16(static_cast<short>(division.Multiplier))),
        shift_(_mm_cvtsi32_si128(division.Shift)) {}

  PELMORANT_AVX2_VERSION State Start(__m256i low, __m256i high) const {
    return {Narrowed(_mm256_add_epi32(low, extra_), _mm256_add_epi32(high, extra_))};
  }
  PELMORANT_AVX2_VERSION __m256i Means(const State& state) const {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(state.Totals, multiplier_), shift_);
  }
  PELMORANT_AVX2_VERSION void Move(State& state, __m256i change) const {
    state.Totals = _mm256_add_epi16(state.Totals, change);
  }
  PELMORANT_AVX2_VERSION static State Load(const __m256i* at) { return {_mm256_load_si256(at)}; }
  PELMORANT_AVX2_VERSION static void Store(const State& state, __m256i* at) { _mm256_store_si256(at, state.Totals); }

 private:
  __m256i extra_, multiplier_;
  __m128i shift_;
};

class LongBoxes {
 public:
  static constexpr int kVectors = 2;
  struct State {
    __m256i Means, Remainders;
  };

  PELMORANT_AVX2_VERSION explicit LongBoxes(int size)
      : size_(_mm256_set1_epi16(static_cast<short>(size))),
        last_(_mm256_set1_epi16(static_cast<short>(size - 1))),
        wideSize_(_mm256_set1_epi32(size)),
        half_(_mm256_set1_epi32(size / 2)),
        offset_(_mm256_set1_ps(RoundedDivide(size).Offset)),
        inverse_(_mm256_set1_ps(RoundedDivide(size).Inverse)) {}

  PELMORANT_AVX2_VERSION State Start(__m256i low, __m256i high) const {
    const __m256i lowMeans = Divided(low), highMeans = Divided(high);
    return {Narrowed(lowMeans, highMeans), Narrowed(Remainders(low, lowMeans), Remainders(high, highMeans))};
  }
  PELMORANT_AVX2_VERSION __m256i Means(const State& state) const { return state.Means; }
  // The remainder and its corrections side by side, so that a step waits on four instructions.
  PELMORANT_AVX2_VERSION void Move(State& state, __m256i change) const {
    const __m256i moved = _mm256_add_epi16(state.Remainders, change);
    const __m256i over = _mm256_cmpgt_epi16(moved, last_), under = _mm256_cmpgt_epi16(_mm256_setzero_si256(), moved);
    const __m256i lowered = _mm256_blendv_epi8(moved, _mm256_sub_epi16(moved, size_), over);
    state.Remainders = _mm256_blendv_epi8(lowered, _mm256_add_epi16(moved, size_), under);
    state.Means = _mm256_add_epi16(_mm256_sub_epi16(state.Means, over), under);
  }
  PELMORANT_AVX2_VERSION static State Load(const __m256i* at) {
    return {_mm256_load_si256(at), _mm256_load_si256(at + 1)};
  }
  PELMORANT_AVX2_VERSION static void Store(const State& state, __m256i* at) {
    _mm256_store_si256(at, state.Means);
    _mm256_store_si256(at + 1, state.Remainders);
  }

 private:
  // RoundedDivide's means, in its single-precision steps.
  PELMORANT_AVX2_VERSION __m256i Divided(__m256i sums) const {
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(sums), offset_), inverse_));
  }
  PELMORANT_AVX2_VERSION __m256i Remainders(__m256i sums, __m256i means) const {
    return _mm256_sub_epi32(_mm256_add_epi32(sums, half_), _mm256_mullo_epi32(means, wideSize_));
  }

  __m256i size_, last_, wideSize_, half_;
  __m256 offset_, inverse_;
};

// The working buffers of the calling thread, grown when a larger window comes.
struct alignas(32) Vector {
  std::uint8_t Bytes[32];
};

struct WorkBuffers {
  std::vector<std::int32_t> Sums;     // the column filter's first sums, one per column
  std::vector<Vector> Boxes;          // the column filter's boxes, kVectors per sixteen columns
  std::vector<std::uint8_t> Columns;  // a band of rows turned into columns, with reflected ends
  std::vector<std::uint8_t> Means;    // the band's filtered columns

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

PELMORANT_AVX2_VERSION inline __m256i WidenTo32(const std::uint8_t* bytes) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

// The exact sums of the boxes around row 0 of every column: row 0 once and rows 1..r twice, since
// -j reflects to where j does.
PELMORANT_AVX2_VERSION void FirstSums(const std::uint8_t* source, std::size_t width, int radius, const int* rows,
                                      std::int32_t* sums) {
  const std::size_t whole = width & ~std::size_t{7};
  const std::uint8_t* first = source + width * std::size_t(rows[radius]);
  std::size_t c = 0;
  for (; c < whole; c += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + c), WidenTo32(first + c));
  for (; c < width; ++c) sums[c] = first[c];
  for (int j = 1; j <= radius; ++j) {
    const std::uint8_t* in = source + width * std::size_t(rows[radius + j]);
    for (c = 0; c < whole; c += 8) {
      __m256i* at = reinterpret_cast<__m256i*>(sums + c);
      _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), _mm256_slli_epi32(WidenTo32(in + c), 1)));
    }
    for (; c < width; ++c) sums[c] += 2 * in[c];
  }
}

// The column filter along whole rows, so that they stream through memory in order: 32 columns a
// chunk, the last chunk moved back to end at the right edge (its columns come out the same twice),
// each chunk's boxes kept in `boxes` from row to row.
template <typename Boxes>
PELMORANT_AVX2_VERSION void FilterColumnsIn(const Boxes& form, const std::uint8_t* source, const RowsOut& out,
                                            std::size_t width, int height, int radius, const int* rows,
                                            std::int32_t* sums, __m256i* boxes) {
  constexpr int kVectors = Boxes::kVectors;
  FirstSums(source, width, radius, rows, sums);
  const std::size_t chunks = (width + 31) / 32;
  const auto chunkAt = [&](std::size_t i) { return std::min(32 * i, width - 32); };
  for (std::size_t i = 0; i < chunks; ++i) {
    for (int half = 0; half < 2; ++half) {
      const __m256i* at = reinterpret_cast<const __m256i*>(sums + chunkAt(i) + 16 * half);
      Boxes::Store(form.Start(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)), boxes + kVectors * (2 * i + half));
    }
  }
  for (int k = 0; k < height; ++k) {
    const std::uint8_t* entering = source + width * std::size_t(rows[k + 2 * radius + 1]);
    const std::uint8_t* leaving = source + width * std::size_t(rows[k]);
    std::uint8_t* row = out.Row(k);
    __m256i* box = boxes;
    for (std::size_t i = 0; i < chunks; ++i, box += 2 * kVectors) {
      const std::size_t c = chunkAt(i);
      typename Boxes::State left = Boxes::Load(box), right = Boxes::Load(box + kVectors);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + c), Bytes(form.Means(left), form.Means(right)));
      form.Move(left, Change(entering + c, leaving + c));
      form.Move(right, Change(entering + c + 16, leaving + c + 16));
      Boxes::Store(left, box);
      Boxes::Store(right, box + kVectors);
    }
  }
}

// The row filter goes a band of sixteen rows at a time, turned into columns: the band is
// transposed into `columns` (one sixteen-byte entry a window column, the band's rows as its
// bytes, reflected entries beyond both ends), filtered down those entries with the sixteen boxes
// in registers, and the means transposed back into the rows. The transposes go 32 columns at a
// time, 16x16 bytes in each 128-bit lane; the last block is moved back to end at the right edge.

// 4-bit numbers with their bits reversed.
constexpr int kReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// Transposes the 16x16 bytes in each 128-bit lane of x: when x[i] holds row kReversed[i] of a
// block, x[k] ends up holding its column k. Each step interleaves x[i] with x[i + 8], units of
// twice the size the step before.
PELMORANT_AVX2_VERSION inline __attribute__((always_inline)) void TransposeLanes(__m256i* x) {
  __m256i y[16];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    y[2 * i] = _mm256_unpacklo_epi8(x[i], x[i + 8]);
    y[2 * i + 1] = _mm256_unpackhi_epi8(x[i], x[i + 8]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    x[2 * i] = _mm256_unpacklo_epi16(y[i], y[i + 8]);
    x[2 * i + 1] = _mm256_unpackhi_epi16(y[i], y[i + 8]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    y[2 * i] = _mm256_unpacklo_epi32(x[i], x[i + 8]);
    y[2 * i + 1] = _mm256_unpackhi_epi32(x[i], x[i + 8]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    x[2 * i] = _mm256_unpacklo_epi64(y[i], y[i + 8]);
    x[2 * i + 1] = _mm256_unpackhi_epi64(y[i], y[i + 8]);
  }
}

PELMORANT_AVX2_VERSION inline __m128i Load16(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

PELMORANT_AVX2_VERSION inline void Store16(std::uint8_t* bytes, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

// The boxes of the sixteen rows of a band around entry `x`, from their exact sums: added in 16-bit
// lanes, 257 entries at a time at most (257 x 255 fits), then in 32-bit ones.
template <typename Boxes>
PELMORANT_AVX2_VERSION typename Boxes::State StartAt(const Boxes& form, const std::uint8_t* entries, int x,
                                                     int radius) {
  __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
  for (int j = x - radius; j <= x + radius;) {
    const int end = std::min(x + radius + 1, j + 257);
    __m256i sums = _mm256_setzero_si256();
    for (; j < end; ++j) sums = _mm256_add_epi16(sums, Widen(entries + 16 * std::ptrdiff_t(j)));
    low = _mm256_add_epi32(low, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(sums)));
    high = _mm256_add_epi32(high, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(sums, 1)));
  }
  return form.Start(low, high);
}

// The means of the boxes around entry `x` into its entry of `means`, then the boxes moved to x + 1.
template <typename Boxes>
PELMORANT_AVX2_VERSION inline __attribute__((always_inline)) void Step(const Boxes& form,
                                                                       typename Boxes::State& state,
                                                                       const std::uint8_t* entries, int x, int radius,
                                                                       std::uint8_t* means) {
  Store16(means + 16 * std::size_t(x), Bytes(form.Means(state)));
  form.Move(state, Change(entries + 16 * std::ptrdiff_t(x + radius + 1), entries + 16 * std::ptrdiff_t(x - radius)));
}

template <typename Boxes>
PELMORANT_AVX2_VERSION void FilterRowsIn(const Boxes& form, const std::uint8_t* source, std::size_t sourcePitch,
                                         std::uint8_t* window, int width, int height, int radius,
                                         std::uint8_t* columns, std::uint8_t* means) {
  const std::size_t pitch = std::size_t(width);
  const int blocks = (width + 31) / 32;
  const auto blockAt = [&](int b) { return std::min(32 * b, width - 32); };
  std::uint8_t* entries = columns + 16 * std::size_t(radius);
  const auto entry = [&](int x) { return entries + 16 * std::ptrdiff_t(x); };
  for (int y = 0; y < height; y += 16) {
    const int band = std::min(16, height - y);
    // Rows past the window's end repeat its last row; they are read, never written.
    const std::uint8_t* in[16];
    for (int i = 0; i < 16; ++i) in[i] = source + sourcePitch * std::size_t(y + std::min(kReversed[i], band - 1));
    for (int b = 0; b < blocks; ++b) {
      const int c = blockAt(b);
      __m256i x[16];
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) x[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[i] + c));
      TransposeLanes(x);
#pragma GCC unroll 16
      for (int k = 0; k < 16; ++k) {
        Store16(entry(c + k), _mm256_castsi256_si128(x[k]));
        Store16(entry(c + 16 + k), _mm256_extracti128_si256(x[k], 1));
      }
    }
    // The margins, and one entry past the right one, which the last step reads.
    const bool inside = radius + 1 < width;
    for (int p = 1; p <= radius + 1; ++p) {
      if (p <= radius) std::memcpy(entry(-p), entry(inside ? p : Mirror(-p, width)), 16);
      std::memcpy(entry(width - 1 + p), entry(inside ? width - 1 - p : Mirror(width - 1 + p, width)), 16);
    }
    // Two runs of boxes, from the left end and from the middle, so that each step of one can
    // overlap the other's: a long box's step waits on the one before.
    const int half = (width + 1) / 2;
    typename Boxes::State first = StartAt(form, entries, 0, radius), second = StartAt(form, entries, half, radius);
    for (int x = 0; x < width - half; ++x) {
      Step(form, first, entries, x, radius, means);
      Step(form, second, entries, half + x, radius, means);
    }
    if (half > width - half) Step(form, first, entries, half - 1, radius, means);
    for (int b = 0; b < blocks; ++b) {
      const int c = blockAt(b);
      __m256i x[16];
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) {
        const std::uint8_t* left = means + 16 * std::size_t(c + kReversed[i]);
        x[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(left)), Load16(left + 256), 1);
      }
      TransposeLanes(x);
      for (int k = 0; k < band; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(window + pitch * std::size_t(y + k) + c), x[k]);
    }
  }
}

PELMORANT_AVX2_VERSION void FilterRowsOfSize(int size, const std::uint8_t* source, std::size_t sourcePitch,
                                             std::uint8_t* window, int width, int height, int radius,
                                             std::uint8_t* columns, std::uint8_t* means) {
  if (const auto division = ShortDivisionFor(size)) {
    FilterRowsIn(ShortBoxes(size, *division), source, sourcePitch, window, width, height, radius, columns, means);
  } else {
    FilterRowsIn(LongBoxes(size), source, sourcePitch, window, width, height, radius, columns, means);
  }
}

PELMORANT_AVX2_VERSION void FilterColumnsOfSize(int size, const std::uint8_t* source, const RowsOut& out,
                                                std::size_t width, int height, int radius, const int* rows,
                                                std::int32_t* sums, Vector* boxes) {
  __m256i* lanes = reinterpret_cast<__m256i*>(boxes);
  if (const auto division = ShortDivisionFor(size)) {
    FilterColumnsIn(ShortBoxes(size, *division), source, out, width, height, radius, rows, sums, lanes);
  } else {
    FilterColumnsIn(LongBoxes(size), source, out, width, height, radius, rows, sums, lanes);
  }
}

// Whether the kernels take a window of `width` and boxes of `size`: a short box needs its
// division (every odd size has one), a long one more than 255 samples.
bool Takes(int width, int size) {
  return width >= 32 && size <= RoundedDivide::kLargestSize && (size > 255 || ShortDivisionFor(size).has_value());
}

}  // namespace
}  // namespace lanes16

bool FilterRowsAvx2(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* window, int width,
                    int height, int radius) {
  const int size = 2 * radius + 1;
  if (!lanes16::Takes(width, size)) return false;
  lanes16::WorkBuffers& buffers = lanes16::WorkBuffers::OfThisThread();
  std::uint8_t* columns = lanes16::Grown(buffers.Columns, 16 * (std::size_t(width) + 2 * std::size_t(radius) + 1));
  std::uint8_t* means = lanes16::Grown(buffers.Means, 16 * std::size_t(width));
  lanes16::FilterRowsOfSize(size, source, sourcePitch, window, width, height, radius, columns, means);
  return true;
}

bool FilterColumnsAvx2(const std::uint8_t* source, const RowsOut& out, int width, int height, int radius,
                       const int* rows) {
  const int size = 2 * radius + 1;
  if (!lanes16::Takes(width, size)) return false;
  lanes16::WorkBuffers& buffers = lanes16::WorkBuffers::OfThisThread();
  const std::size_t chunks = (std::size_t(width) + 31) / 32;
  std::int32_t* sums = lanes16::Grown(buffers.Sums, std::size_t(width));
  lanes16::Vector* boxes = lanes16::Grown(buffers.Boxes, 2 * chunks * std::size_t(lanes16::LongBoxes::kVectors));
  lanes16::FilterColumnsOfSize(size, source, out, std::size_t(width), height, radius, rows, sums, boxes);
  return true;
}

}  // namespace pelmorant::Nv12Blur

#endif
