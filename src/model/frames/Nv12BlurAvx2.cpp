#include "model/frames/Nv12BlurAvx2.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "model/frames/Nv12Blur.h"
#include "model/frames/RoundedDivide.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant::Nv12Blur {

std::uint8_t* GrownBytes(std::vector<CacheLine>& buffer, std::size_t size) {
  return reinterpret_cast<std::uint8_t*>(Grown(buffer, (size + sizeof(CacheLine) - 1) / sizeof(CacheLine)));
}

std::optional<BoxDivision> DivisionFor(int size, int largest) {
  const std::uint64_t divisor = std::uint64_t(size), most = std::uint64_t(largest);
  for (int shift = 15; shift >= 0; --shift) {
    const std::uint64_t power = std::uint64_t{1} << (16 + shift);
    const std::uint64_t up = (power + divisor - 1) / divisor, down = power / divisor;
    if (up < 65536 && most * (up * divisor - power) < power) return BoxDivision{0, int(up), shift};
    const std::uint64_t below = power - down * divisor;
    if (down < 65536 && below > 0 && (most + 1) * below <= power) return BoxDivision{1, int(down), shift};
  }
  return std::nullopt;
}

}  // namespace pelmorant::Nv12Blur

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>

namespace pelmorant::Nv12Blur {
// Named, so that a unity build with the blur's own kernels keeps the two files' names apart.
namespace lanes16 {
namespace {

// Each 16-bit lane holds one box, in one of two forms that both give the exact rounded mean
// (t / size, t = sum + size / 2) by a multiply-high and a shift (see DivisionFor):
// - Short boxes (up to 255 samples) hold t + Extra, at most 255 x 255 + 128 + 1.
// - Long boxes (more than 255 samples) hold a base and a rest, t = base x size + rest, and take
//   the mean as base + rest / size. A step moves the rest by at most 255, so from
//   BaseRests x size .. (BaseRests + 1) x size it stays within 0..65,534 for kRebaseSteps steps;
//   then whole boxes of the rest move into the base, which brings it back.
std::optional<BoxDivision> ShortDivisionFor(int size) {
  if (size > 255) return std::nullopt;
  return DivisionFor(size, 255 * size + size / 2);
}

std::optional<BoxDivision> LongDivisionFor(int size) {
  if (size <= 255) return std::nullopt;
  return DivisionFor(size, 65534);
}

constexpr int kRebaseSteps = 64;

// Keeps `value` in a register: the compiler would otherwise load it again for each use, and loads
// are what the filters run short of.
PELMORANT_AVX2_VERSION inline __attribute__((always_inline)) void InRegister(__m256i& value) {
  __asm__("" : "+x"(value));
}

// The 32-bit lanes of `low` (lanes 0..7) and `high` (8..15), each within 0..65,535, as sixteen
// 16-bit lanes in order; Signed for lanes within -32,768..32,767.
PELMORANT_AVX2_VERSION inline __m256i Narrowed(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
}

PELMORANT_AVX2_VERSION inline __m256i Signed(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
}

// The multiply-high and shift of a division, exact for every value it is given.
class Quotients {
 public:
  PELMORANT_AVX2_VERSION explicit Quotients(const BoxDivision& division)
      : multiplier_(_mm256_set1_epi16(static_cast<short>(division.Multiplier))),
        shift_(_mm_cvtsi32_si128(division.Shift)) {}
  PELMORANT_AVX2_VERSION __m256i Of(__m256i values) const {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(values, multiplier_), shift_);
  }

 private:
  __m256i multiplier_;
  __m128i shift_;
};

// The two forms share their shape: Start from the boxes' sums in 32-bit lanes (0..7 and 8..15),
// Means, Move by the change of the sums, and Rebase at least every kRebaseSteps moves.
class ShortBoxes {
 public:
  struct State {
    __m256i Totals;
  };

  PELMORANT_AVX2_VERSION ShortBoxes(int size, const BoxDivision& division)
      : extra_(_mm256_set1_epi32(size / 2 + division.Extra)), quotients_(division) {}

  PELMORANT_AVX2_VERSION State Start(__m256i low, __m256i high) const {
    return {Narrowed(_mm256_add_epi32(low, extra_), _mm256_add_epi32(high, extra_))};
  }
  PELMORANT_AVX2_VERSION __m256i Means(const State& state) const { return quotients_.Of(state.Totals); }
  PELMORANT_AVX2_VERSION void Move(State& state, __m256i change) const {
    state.Totals = _mm256_add_epi16(state.Totals, change);
  }
  PELMORANT_AVX2_VERSION void Rebase(State&) const {}
  // Keeps in `kept` what a move changes; InRegisters keeps a state loaded once.
  PELMORANT_AVX2_VERSION static void Moved(const State& state, State& kept) { kept.Totals = state.Totals; }
  PELMORANT_AVX2_VERSION static void InRegisters(State& state) { InRegister(state.Totals); }

 private:
  __m256i extra_;
  Quotients quotients_;
};

class LongBoxes {
 public:
  struct State {
    __m256i Bases, Rests;
  };

  PELMORANT_AVX2_VERSION LongBoxes(int size, const BoxDivision& division)
      : size_(_mm256_set1_epi16(static_cast<short>(size))),
        baseRests_(_mm256_set1_epi16(static_cast<short>(BaseRests(size)))),
        wideSize_(_mm256_set1_epi32(size)),
        half_(_mm256_set1_epi32(size / 2)),
        wideBaseRests_(_mm256_set1_epi32(BaseRests(size))),
        extra_(_mm256_set1_epi32(division.Extra)),
        offset_(_mm256_set1_ps(RoundedDivide(size).Offset)),
        inverse_(_mm256_set1_ps(RoundedDivide(size).Inverse)),
        quotients_(division) {}

  // The rest that a start or a rebase leaves, in whole boxes: enough for kRebaseSteps moves down.
  static int BaseRests(int size) { return (255 * (kRebaseSteps + 2) + size - 1) / size; }

  PELMORANT_AVX2_VERSION State Start(__m256i low, __m256i high) const {
    const __m256i lowBases = Bases(low), highBases = Bases(high);
    return {Signed(lowBases, highBases), Narrowed(Rests(low, lowBases), Rests(high, highBases))};
  }
  PELMORANT_AVX2_VERSION __m256i Means(const State& state) const {
    return _mm256_add_epi16(state.Bases, quotients_.Of(state.Rests));
  }
  PELMORANT_AVX2_VERSION void Move(State& state, __m256i change) const {
    state.Rests = _mm256_add_epi16(state.Rests, change);
  }
  PELMORANT_AVX2_VERSION void Rebase(State& state) const {
    const __m256i moved = _mm256_sub_epi16(quotients_.Of(state.Rests), baseRests_);
    state.Bases = _mm256_add_epi16(state.Bases, moved);
    state.Rests = _mm256_sub_epi16(state.Rests, _mm256_mullo_epi16(moved, size_));
  }
  PELMORANT_AVX2_VERSION static void Moved(const State& state, State& kept) { kept.Rests = state.Rests; }
  PELMORANT_AVX2_VERSION static void InRegisters(State& state) {
    InRegister(state.Bases);
    InRegister(state.Rests);
  }

 private:
  // The mean by RoundedDivide, in its single-precision steps, less the base rests.
  PELMORANT_AVX2_VERSION __m256i Bases(__m256i sums) const {
    const __m256i means =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(sums), offset_), inverse_));
    return _mm256_sub_epi32(means, wideBaseRests_);
  }
  PELMORANT_AVX2_VERSION __m256i Rests(__m256i sums, __m256i bases) const {
    return _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(sums, half_), extra_),
                            _mm256_mullo_epi32(bases, wideSize_));
  }

  __m256i size_, baseRests_, wideSize_, half_, wideBaseRests_, extra_;
  __m256 offset_, inverse_;
  Quotients quotients_;
};

PELMORANT_AVX2_VERSION inline __m256i Load32(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The boxes of 32 lines side by side, the lines' samples 32 bytes at a time, in the 16-bit lanes
// that interleaving bytes gives within each 128-bit lane: Low holds lines 0..7 and 16..23, High
// lines 8..15 and 24..31. A step interleaves the entering and leaving samples, multiplies the
// pairs by (1, -1) and adds, which gives the change of every box in order; packing the means
// into bytes puts them back in order.
template <typename Boxes>
struct Boxes32 {
  typename Boxes::State Low, High;
};

PELMORANT_AVX2_VERSION inline __m256i LowWords(__m256i bytes) {
  return _mm256_unpacklo_epi8(bytes, _mm256_setzero_si256());
}

PELMORANT_AVX2_VERSION inline __m256i HighWords(__m256i bytes) {
  return _mm256_unpackhi_epi8(bytes, _mm256_setzero_si256());
}

// The 16-bit lanes of `words` in 32-bit ones, lanes 0..7 and 8..15.
PELMORANT_AVX2_VERSION inline __m256i FirstWide(__m256i words) {
  return _mm256_cvtepu16_epi32(_mm256_castsi256_si128(words));
}

PELMORANT_AVX2_VERSION inline __m256i SecondWide(__m256i words) {
  return _mm256_cvtepu16_epi32(_mm256_extracti128_si256(words, 1));
}

// The means of 32 boxes as bytes in order, then the boxes moved by the samples entering and leaving.
template <typename Boxes>
PELMORANT_AVX2_VERSION inline __attribute__((always_inline)) __m256i MeansThenMove(const Boxes& form,
                                                                                   Boxes32<Boxes>& boxes,
                                                                                   __m256i entering, __m256i leaving) {
  __m256i plusMinus = _mm256_set1_epi16(static_cast<short>(0xFF01));
  InRegister(plusMinus);
  InRegister(entering);
  InRegister(leaving);
  const __m256i means = _mm256_packus_epi16(form.Means(boxes.Low), form.Means(boxes.High));
  form.Move(boxes.Low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(entering, leaving), plusMinus));
  form.Move(boxes.High, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(entering, leaving), plusMinus));
  return means;
}

// The boxes of 32 lines from their exact sums, in 32-bit lanes: Low's first eight and last eight,
// then High's.
template <typename Boxes>
PELMORANT_AVX2_VERSION inline Boxes32<Boxes> StartFrom(const Boxes& form, const __m256i* sums) {
  return {form.Start(sums[0], sums[1]), form.Start(sums[2], sums[3])};
}

// Room for one vector, and for the boxes of one chunk of 32 columns in either form.
struct alignas(32) Vector {
  std::uint8_t Bytes[32];
};

struct alignas(32) Chunk {
  std::uint8_t Bytes[sizeof(Boxes32<LongBoxes>)];
};

// The working buffers of the calling thread, grown when a larger window comes.
struct WorkBuffers {
  std::vector<Vector> Sums;           // the column filter's first sums, six vectors per chunk
  std::vector<Chunk> Boxes;           // the column filter's boxes, one chunk per 32 columns
  std::vector<CacheLine> Columns;     // a band of rows turned into columns, with reflected ends
  std::vector<CacheLine> Means;       // the band's filtered columns

  static WorkBuffers& OfThisThread() {
    thread_local WorkBuffers buffers;
    return buffers;
  }
};

// The exact sums of the boxes around row 0 of every chunk of 32 columns (as chunkAt places them),
// row 0 once and rows 1..r twice, since -j reflects to where j does: 32 a chunk in StartFrom's
// order. Added in 16-bit lanes, 128 rows at a time at most (128 x 2 x 255 fits), then in 32-bit
// ones; `partial` holds two vectors a chunk.
template <typename ChunkAt>
PELMORANT_AVX2_VERSION void FirstSums(const std::uint8_t* source, std::size_t width, std::size_t chunks,
                                      ChunkAt chunkAt, int radius, const int* rows, __m256i* sums, __m256i* partial) {
  for (std::size_t i = 0; i < 4 * chunks; ++i) sums[i] = _mm256_setzero_si256();
  for (int j = 0; j <= radius;) {
    const int end = std::min(radius + 1, j + 128);
    for (std::size_t i = 0; i < 2 * chunks; ++i) partial[i] = _mm256_setzero_si256();
    for (; j < end; ++j) {
      const std::uint8_t* in = source + width * std::size_t(rows[radius + j]);
      const int shift = j == 0 ? 0 : 1;
      for (std::size_t i = 0; i < chunks; ++i) {
        const __m256i bytes = Load32(in + chunkAt(i));
        partial[2 * i] = _mm256_add_epi16(partial[2 * i], _mm256_slli_epi16(LowWords(bytes), shift));
        partial[2 * i + 1] = _mm256_add_epi16(partial[2 * i + 1], _mm256_slli_epi16(HighWords(bytes), shift));
      }
    }
    for (std::size_t i = 0; i < chunks; ++i) {
      sums[4 * i] = _mm256_add_epi32(sums[4 * i], FirstWide(partial[2 * i]));
      sums[4 * i + 1] = _mm256_add_epi32(sums[4 * i + 1], SecondWide(partial[2 * i]));
      sums[4 * i + 2] = _mm256_add_epi32(sums[4 * i + 2], FirstWide(partial[2 * i + 1]));
      sums[4 * i + 3] = _mm256_add_epi32(sums[4 * i + 3], SecondWide(partial[2 * i + 1]));
    }
  }
}

// The column filter along whole rows, so that they stream through memory in order: 32 columns a
// chunk, the last chunk moved back to end at the right edge (its columns come out the same twice),
// each chunk's boxes kept in `boxes` from row to row.
template <typename Boxes>
PELMORANT_AVX2_VERSION void FilterColumnsIn(const Boxes& form, const std::uint8_t* source, const RowsOut& out,
                                            std::size_t width, int height, int radius, const int* rows, __m256i* sums,
                                            Boxes32<Boxes>* boxes) {
  const std::size_t chunks = (width + 31) / 32;
  const auto chunkAt = [width](std::size_t i) { return std::min(32 * i, width - 32); };
  FirstSums(source, width, chunks, chunkAt, radius, rows, sums, sums + 4 * chunks);
  for (std::size_t i = 0; i < chunks; ++i) boxes[i] = StartFrom(form, sums + 4 * i);
  for (int k = 0; k < height; ++k) {
    const std::uint8_t* entering = source + width * std::size_t(rows[k + 2 * radius + 1]);
    const std::uint8_t* leaving = source + width * std::size_t(rows[k]);
    std::uint8_t* row = out.Row(k);
    const bool rebase = k % kRebaseSteps == kRebaseSteps - 1;
    for (std::size_t i = 0; i < chunks; ++i) {
      const std::size_t c = chunkAt(i);
      Boxes32<Boxes> chunk = boxes[i];
      Boxes::InRegisters(chunk.Low);
      Boxes::InRegisters(chunk.High);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + c),
                          MeansThenMove(form, chunk, Load32(entering + c), Load32(leaving + c)));
      if (rebase) {
        form.Rebase(chunk.Low);
        form.Rebase(chunk.High);
        boxes[i] = chunk;
      } else {
        Boxes::Moved(chunk.Low, boxes[i].Low);
        Boxes::Moved(chunk.High, boxes[i].High);
      }
    }
  }
}

// The row filter goes a band of 32 rows at a time, turned into columns: the band is transposed
// into `columns` (one 32-byte entry a window column, the band's rows as its bytes, reflected
// entries beyond both ends), filtered down those entries with the 32 boxes in two registers, and
// the means transposed back into the rows. The transposes work on 16x16 bytes in each 128-bit
// lane. In, sixteen columns at a time: rows 0..15 of the band in the low lanes and 16..31 in the
// high ones, so that each register is one whole entry. Back, 32 columns at a time, one half of the
// band's rows after the other: the entries of the first sixteen columns in the low lanes and of
// the next sixteen in the high ones, so that each register is 32 bytes of one row. Each register
// is put together from two 16-byte loads, one into both lanes, and a blend, which run on more of
// the processor's units than an insert. The last block is moved back to end at the right edge.
constexpr int kBand = 32;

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

// Sixteen bytes at `low` in the low lane and sixteen at `high` in the high one.
PELMORANT_AVX2_VERSION inline __m256i LoadLanes(const std::uint8_t* low, const std::uint8_t* high) {
  __m256i both = _mm256_broadcastsi128_si256(Load16(high));
  InRegister(both);  // else the compiler makes an insert of it again
  return _mm256_blend_epi32(_mm256_castsi128_si256(Load16(low)), both, 0xF0);
}

// Where the rows of a band are: a whole band's are one pitch apart; in the last band, rows past
// the window's end repeat its last row (they are read, never written).
struct BandRows {
  const std::uint8_t* const* Rows;  // the last band's rows, or nullptr for a whole band
  const std::uint8_t* Top;
  std::size_t Pitch;
};

// A band of rows into entries `at`.. `at` + 15. A whole band's rows are reached by moving two
// pointers on a pitch at a time, which keeps their places in registers.
PELMORANT_AVX2_VERSION inline __attribute__((always_inline)) void ColumnsOf(const BandRows& band, int at,
                                                                           std::uint8_t* entries) {
  __m256i x[16];
  if (band.Rows == nullptr) {
    const std::uint8_t* low = band.Top + at;
    const std::uint8_t* high = low + 16 * band.Pitch;
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i, low += band.Pitch, high += band.Pitch) x[kReversed[i]] = LoadLanes(low, high);
  } else {
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) x[kReversed[i]] = LoadLanes(band.Rows[i] + at, band.Rows[16 + i] + at);
  }
  TransposeLanes(x);
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + kBand * std::size_t(at + k)), x[k]);
}

// The means of entries `at`.. `at` + 31 back into the first `band` rows from `top` on, `pitch`
// bytes apart.
PELMORANT_AVX2_VERSION inline __attribute__((always_inline)) void RowsOf(const std::uint8_t* means, int at,
                                                                        std::uint8_t* top, std::size_t pitch,
                                                                        int band) {
  std::uint8_t* row = top + at;
#pragma GCC unroll 1
  for (int half = 0; half < 2; ++half) {
    __m256i x[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t* low = means + kBand * std::size_t(at + kReversed[i]) + 16 * half;
      x[i] = LoadLanes(low, low + kBand * 16);
    }
    TransposeLanes(x);
    if (band == kBand) {
#pragma GCC unroll 16
      for (int k = 0; k < 16; ++k, row += pitch) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), x[k]);
    } else {
      for (int k = 0; k < 16 && 16 * half + k < band; ++k, row += pitch)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), x[k]);
    }
  }
}

// The boxes of the 32 rows of a band around sample `x` of a line whose samples are every
// `step`th entry, from their exact sums: added in 16-bit lanes, 257 entries at a time at most
// (257 x 255 fits), then in 32-bit ones.
template <typename Boxes>
PELMORANT_AVX2_VERSION Boxes32<Boxes> StartAt(const Boxes& form, const std::uint8_t* entries, int step, int x,
                                              int radius) {
  __m256i wide[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  for (int j = x - radius; j <= x + radius;) {
    const int end = std::min(x + radius + 1, j + 257);
    __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    for (; j < end; ++j) {
      const __m256i bytes = Load32(entries + kBand * std::ptrdiff_t(step) * j);
      low = _mm256_add_epi16(low, LowWords(bytes));
      high = _mm256_add_epi16(high, HighWords(bytes));
    }
    wide[0] = _mm256_add_epi32(wide[0], FirstWide(low));
    wide[1] = _mm256_add_epi32(wide[1], SecondWide(low));
    wide[2] = _mm256_add_epi32(wide[2], FirstWide(high));
    wide[3] = _mm256_add_epi32(wide[3], SecondWide(high));
  }
  return StartFrom(form, wide);
}

// A row holds kComponents lines interleaved, each `width` samples: byte kComponents x j + c is
// sample j of line c, and so is entry kComponents x j + c of the band.
template <int kComponents, typename Boxes>
PELMORANT_AVX2_VERSION void FilterRowsIn(const Boxes& form, const std::uint8_t* source, std::size_t sourcePitch,
                                         std::uint8_t* window, int width, int height, int radius, std::uint8_t* columns,
                                         std::uint8_t* means) {
  const int bytes = kComponents * width;
  const std::size_t pitch = std::size_t(bytes);
  std::uint8_t* entries = columns + kBand * std::size_t(kComponents * radius);
  const auto entry = [&](int e) { return entries + kBand * std::ptrdiff_t(e); };
  for (int y = 0; y < height; y += kBand) {
    const int band = std::min(kBand, height - y);
    const std::uint8_t* last[kBand];
    BandRows rows{nullptr, source + sourcePitch * std::size_t(y), sourcePitch};
    if (band < kBand) {
      for (int i = 0; i < kBand; ++i) last[i] = rows.Top + sourcePitch * std::size_t(std::min(i, band - 1));
      rows.Rows = last;
    }
    for (int c = 0; c < bytes; c += 16) ColumnsOf(rows, std::min(c, bytes - 16), entries);
    // The margins, and one sample past the right one, which the last step reads.
    const bool inside = radius + 1 < width;
    for (int p = 1; p <= radius + 1; ++p) {
      const int before = inside ? p : Mirror(-p, width), after = inside ? width - 1 - p : Mirror(width - 1 + p, width);
      for (int component = 0; component < kComponents; ++component) {
        if (p <= radius)
          std::memcpy(entry(-kComponents * p + component), entry(kComponents * before + component), kBand);
        std::memcpy(entry(kComponents * (width - 1 + p) + component), entry(kComponents * after + component), kBand);
      }
    }
    Boxes32<Boxes> boxes[kComponents];
    for (int component = 0; component < kComponents; ++component)
      boxes[component] = StartAt(form, entries + kBand * component, kComponents, 0, radius);
    for (int x = 0; x < width;) {
      for (const int end = std::min(width, x + kRebaseSteps); x < end; ++x) {
#pragma GCC unroll 2
        for (int component = 0; component < kComponents; ++component) {
          const int e = kComponents * x + component;
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(means + kBand * std::size_t(e)),
                              MeansThenMove(form, boxes[component], Load32(entry(e + kComponents * (radius + 1))),
                                            Load32(entry(e - kComponents * radius))));
        }
      }
      for (Boxes32<Boxes>& line : boxes) {
        form.Rebase(line.Low);
        form.Rebase(line.High);
      }
    }
    std::uint8_t* top = window + pitch * std::size_t(y);
    for (int c = 0; c < bytes; c += 32) RowsOf(means, std::min(c, bytes - 32), top, pitch, band);
  }
}

template <int kComponents>
PELMORANT_AVX2_VERSION void FilterRowsOfSize(int size, const std::uint8_t* source, std::size_t sourcePitch,
                                             std::uint8_t* window, int width, int height, int radius,
                                             std::uint8_t* columns, std::uint8_t* means) {
  if (const auto division = ShortDivisionFor(size)) {
    FilterRowsIn<kComponents>(ShortBoxes(size, *division), source, sourcePitch, window, width, height, radius, columns,
                              means);
  } else {
    FilterRowsIn<kComponents>(LongBoxes(size, *LongDivisionFor(size)), source, sourcePitch, window, width, height,
                              radius, columns, means);
  }
}

PELMORANT_AVX2_VERSION void FilterColumnsOfSize(int size, const std::uint8_t* source, const RowsOut& out,
                                                std::size_t width, int height, int radius, const int* rows,
                                                __m256i* sums, void* boxes) {
  if (const auto division = ShortDivisionFor(size)) {
    FilterColumnsIn(ShortBoxes(size, *division), source, out, width, height, radius, rows, sums,
                    static_cast<Boxes32<ShortBoxes>*>(boxes));
  } else {
    FilterColumnsIn(LongBoxes(size, *LongDivisionFor(size)), source, out, width, height, radius, rows, sums,
                    static_cast<Boxes32<LongBoxes>*>(boxes));
  }
}

// Whether the kernels take lines of `width` samples in rows of `bytes` and boxes of `size`: a short
// box needs its division (every odd size has one), a long one more than 255 samples.
bool Takes(int width, int bytes, int size) {
  return width > 0 && bytes >= 32 && size <= RoundedDivide::kLargestSize &&
         (ShortDivisionFor(size).has_value() || LongDivisionFor(size).has_value());
}

}  // namespace
}  // namespace lanes16

bool TakesAvx2(int width, int components, int radius) {
  return lanes16::Takes(width, components * width, 2 * radius + 1);
}

bool FilterRowsAvx2(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* window, int width, int height,
                    int radius, int components) {
  const int size = 2 * radius + 1;
  if (components < 1 || components > 2 || !TakesAvx2(width, components, radius)) return false;
  lanes16::WorkBuffers& buffers = lanes16::WorkBuffers::OfThisThread();
  const std::size_t bytes = std::size_t(components) * std::size_t(width);
  std::uint8_t* columns = GrownBytes(
      buffers.Columns, lanes16::kBand * (bytes + std::size_t(components) * (2 * std::size_t(radius) + 1)));
  std::uint8_t* means = GrownBytes(buffers.Means, lanes16::kBand * bytes);
  if (components == 2) {
    lanes16::FilterRowsOfSize<2>(size, source, sourcePitch, window, width, height, radius, columns, means);
  } else {
    lanes16::FilterRowsOfSize<1>(size, source, sourcePitch, window, width, height, radius, columns, means);
  }
  return true;
}

bool FilterColumnsAvx2(const std::uint8_t* source, const RowsOut& out, int width, int height, int radius,
                       const int* rows) {
  const int size = 2 * radius + 1;
  if (!TakesAvx2(width, 1, radius)) return false;
  lanes16::WorkBuffers& buffers = lanes16::WorkBuffers::OfThisThread();
  const std::size_t chunks = (std::size_t(width) + 31) / 32;
  __m256i* sums = reinterpret_cast<__m256i*>(Grown(buffers.Sums, 6 * chunks));
  lanes16::Chunk* boxes = Grown(buffers.Boxes, chunks);
  lanes16::FilterColumnsOfSize(size, source, out, std::size_t(width), height, radius, rows, sums, boxes);
  return true;
}

}  // namespace pelmorant::Nv12Blur

#endif
