#include "model/photo/ModelCells.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::ModelCells {
namespace {

std::int32_t CellStart(std::int64_t k, std::int64_t side, std::int64_t cells) {
  return static_cast<std::int32_t>(k * side / cells);
}

std::string SizeText(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Vectors of the compiler's own, built for each instruction set the pixel kernels are built for.
typedef float LerpFloats __attribute__((vector_size(32)));
typedef std::int32_t LerpPicks __attribute__((vector_size(32)));
constexpr std::int32_t kLerpBlock = sizeof(LerpFloats) / sizeof(float);

// One plane row interpolated along a picture row: out[x] = row[lower[x]] + (row[upper[x]] -
// row[lower[x]]) * weight[x], as Bilinear computes each row's value.
PELMORANT_PIXEL_KERNEL void LerpRow(const float* __restrict row, const std::int32_t* __restrict lower,
                                    const std::int32_t* __restrict upper, const float* __restrict weight,
                                    std::int32_t width, float* __restrict out) {
  for (std::int32_t x = 0; x < width; ++x) out[x] = row[lower[x]] + (row[upper[x]] - row[lower[x]]) * weight[x];
}

// steps[j] = row[j + 1] - row[j], and 0 for the last cell, where a sample's upper cell is its
// lower one: a plane row's difference to the next cell.
PELMORANT_PIXEL_KERNEL void CellSteps(const float* __restrict row, std::int32_t cells, float* __restrict steps) {
  for (std::int32_t j = 0; j + 1 < cells; ++j) steps[j] = row[j + 1] - row[j];
  steps[cells - 1] = 0;
}

// LerpRow for `blocks` blocks of eight picture columns whose lower cells lie in the eight cells
// from their block's base on: each block reads those eight cells and their steps once and picks
// its lanes from them.
PELMORANT_PIXEL_KERNEL void LerpWindows(const float* __restrict row, const float* __restrict steps,
                                        const std::int32_t* __restrict bases, const std::int32_t* __restrict picks,
                                        const float* __restrict weight, std::size_t blocks, float* __restrict out) {
  for (std::size_t b = 0; b < blocks; ++b) {
    LerpFloats cells, cellSteps, weights;
    LerpPicks pick;
    std::memcpy(&cells, row + bases[b], sizeof cells);
    std::memcpy(&cellSteps, steps + bases[b], sizeof cellSteps);
    std::memcpy(&weights, weight + kLerpBlock * b, sizeof weights);
    std::memcpy(&pick, picks + kLerpBlock * b, sizeof pick);
    const LerpFloats lerped = __builtin_shuffle(cells, pick) + __builtin_shuffle(cellSteps, pick) * weights;
    std::memcpy(out + kLerpBlock * b, &lerped, sizeof lerped);
  }
}

// sums[i] = row[i], or sums[i] += row[i], for each of `count` bytes: the first picture row of a
// cell row, or another one, into its column sums.
template <typename Sum>
PELMORANT_PIXEL_KERNEL void StartCellRow(const std::uint8_t* __restrict row, std::size_t count, Sum* __restrict sums) {
  for (std::size_t i = 0; i < count; ++i) sums[i] = row[i];
}
template <typename Sum>
PELMORANT_PIXEL_KERNEL void AddCellRow(const std::uint8_t* __restrict row, std::size_t count, Sum* __restrict sums) {
  for (std::size_t i = 0; i < count; ++i) sums[i] += row[i];
}

// The largest blue, green or red byte of a row of pixels (at least 1): each byte position of a
// 32-byte block keeps its own maximum, and the alpha positions (every fourth) are left out at the end.
PELMORANT_PIXEL_KERNEL std::uint8_t BrightestChannel(const std::uint8_t* bytes, std::size_t count) {
  typedef std::uint8_t ByteBlock __attribute__((vector_size(32)));
  ByteBlock peaks = {};
  std::size_t i = 0;
  for (; i + sizeof(ByteBlock) <= count; i += sizeof(ByteBlock)) {
    ByteBlock block;
    std::memcpy(&block, bytes + i, sizeof block);
    peaks = peaks > block ? peaks : block;
  }
  std::uint8_t peak = 1;
  for (std::size_t k = 0; k < sizeof(ByteBlock); ++k) {
    if (k % 4 != 3) peak = std::max(peak, peaks[k]);
  }
  for (; i < count; ++i) {
    if (i % 4 != 3) peak = std::max(peak, bytes[i]);
  }
  return peak;
}

// The blue, green, red and alpha sums of one pixel column, in a vector of the compiler's own.
typedef std::uint32_t PixelSums __attribute__((vector_size(16)));

// Where the cells of a row lie: cell j starts at column Begins[j] and is `Narrowest` columns
// wide, or one more where Wider[j] is all ones. (Covers are floors of k x side / cells, or one
// pixel each where they would be empty, so no two cells differ by more than a column.)
struct CellColumns {
  explicit CellColumns(std::int32_t side, std::int32_t cells) : Begins(cells), Wider(cells) {
    std::vector<Range> covers(cells);
    for (std::int32_t j = 0; j < cells; ++j) {
      covers[j] = Cover(j, side, cells);
      Narrowest = std::min(Narrowest, covers[j].End - covers[j].Begin);
    }
    for (std::int32_t j = 0; j < cells; ++j) {
      Begins[j] = covers[j].Begin;
      Wider[j] = covers[j].End - covers[j].Begin > Narrowest ? ~0u : 0u;
    }
  }
  std::int32_t Narrowest = INT32_MAX;
  std::vector<std::int32_t> Begins;
  std::vector<std::uint32_t> Wider;
};

// Each cell's blue, green, red and alpha sums from a row of column sums, handed to put(j, sums):
// `narrowest` columns added, then the next one masked by `wider`, so no branch depends on a
// cell's width. The column sums hold one column of zeros past the row for the last cell.
template <typename Sum, typename Put>
PELMORANT_PIXEL_KERNEL void SumAcrossCells(const Sum* __restrict columnSums, const std::int32_t* __restrict begins,
                                           const std::uint32_t* __restrict wider, std::int32_t narrowest,
                                           std::int32_t cells, Put put) {
  typedef Sum Lanes __attribute__((vector_size(4 * sizeof(Sum))));
  typedef Sum PairLanes __attribute__((vector_size(8 * sizeof(Sum))));
  typedef std::uint32_t PairSums __attribute__((vector_size(32)));
  const auto columnAt = [](const Sum* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return __builtin_convertvector(lanes, PixelSums);
  };
  // Two columns side by side widened in one step (a widening of one column at a time compiles
  // to several).
  const auto pairAt = [](const Sum* at, PixelSums& first, PixelSums& second) {
    PairLanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    const PairSums pair = __builtin_convertvector(lanes, PairSums);
    std::memcpy(&first, &pair, sizeof first);
    std::memcpy(&second, reinterpret_cast<const char*>(&pair) + sizeof first, sizeof second);
  };
  for (std::int32_t j = 0; j < cells; ++j) {
    const Sum* at = columnSums + 4 * static_cast<std::size_t>(begins[j]);
    // 32 bits hold any cell of a picture that fits in memory.
    PixelSums pixels = {}, first, second;
    std::int32_t x = 0;
    for (; x + 2 <= narrowest; x += 2) {
      pairAt(at + 4 * static_cast<std::size_t>(x), first, second);
      pixels += first + second;
    }
    if (x < narrowest) {  // the last column, with the masked one beside it
      pairAt(at + 4 * static_cast<std::size_t>(x), first, second);
      pixels += first + (second & wider[j]);
    } else {
      pixels += columnAt(at + 4 * static_cast<std::size_t>(narrowest)) & wider[j];
    }
    put(j, pixels);
  }
}

// A cell's red, green and blue sums into its place in three planes, as 32-bit integers.
struct PutInPlanes {
  float* Red;
  float* Green;
  float* Blue;

  [[gnu::always_inline]] void operator()(std::int32_t j, const PixelSums& pixels) const {
    std::memcpy(Blue + j, &pixels[0], sizeof(float));
    std::memcpy(Green + j, &pixels[1], sizeof(float));
    std::memcpy(Red + j, &pixels[2], sizeof(float));
  }
};

// A cell's four sums side by side into a row of them.
struct PutSideBySide {
  std::uint32_t* Sums;

  [[gnu::always_inline]] void operator()(std::int32_t j, const PixelSums& pixels) const {
    std::memcpy(Sums + 4 * static_cast<std::size_t>(j), &pixels, sizeof pixels);
  }
};

// values[j] = sums[j] x (scale x shares[j]) - offset for `count` cells, four at a time, where the
// values' floats held the cells' 32-bit sums.
PELMORANT_PIXEL_KERNEL void ScaleCellSums(const double* __restrict shares, double scale, double offset,
                                          std::int32_t count, float* values) {
  typedef std::uint32_t Sums4 __attribute__((vector_size(16)));
  typedef std::int32_t Signed4 __attribute__((vector_size(16)));
  typedef double Doubles4 __attribute__((vector_size(32)));
  typedef float Floats4 __attribute__((vector_size(16)));
  std::int32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    Sums4 cellSums;
    Doubles4 cellShares;
    std::memcpy(&cellSums, values + j, sizeof cellSums);
    std::memcpy(&cellShares, shares + j, sizeof cellShares);
    // The sums as doubles through signed lanes (which convert in one step): u = (u - 2^31) + 2^31, exactly.
    const Doubles4 sums =
        __builtin_convertvector(reinterpret_cast<Signed4>(cellSums ^ 0x80000000u), Doubles4) + 2147483648.0;
    const Floats4 scaled = __builtin_convertvector(sums * (scale * cellShares) - offset, Floats4);
    std::memcpy(values + j, &scaled, sizeof scaled);
  }
  for (; j < count; ++j) {
    std::uint32_t sum;
    std::memcpy(&sum, values + j, sizeof sum);
    values[j] = static_cast<float>(static_cast<double>(sum) * (scale * shares[j]) - offset);
  }
}

// How one row's cells become model values: channel c's value is sum x Factor[c][wide] - Offset[c],
// where Factor[c][w] = Scale[c] x the share of a narrow (w = 0) or wide (w = 1) cell, as
// ScaleCellSums computes it.
struct RowScaling {
  double Factor[3][2];
  double Offset[3];
};

// planes[c][j] = the scaled sum of channel c (red, green, blue: side-by-side lanes 2, 1, 0) of cell
// j, for `count` cells whose sums lie side by side in `sums`, as ScaleCellSums gives them.
void ScaleSideBySideFrom(std::int32_t first, const std::uint32_t* sums, const std::uint32_t* wider,
                         const RowScaling& scaling, std::int32_t count, float* const planes[3]) {
  for (std::int32_t j = first; j < count; ++j) {
    for (int c = 0; c < 3; ++c) {
      const double sum = static_cast<double>(sums[4 * static_cast<std::size_t>(j) + 2 - c]);
      planes[c][j] = static_cast<float>(sum * scaling.Factor[c][wider[j] ? 1 : 0] - scaling.Offset[c]);
    }
  }
}

#if PELMORANT_HAS_AVX2_VERSION
// A RowScaling in vectors of four doubles.
struct RowScalingLanes {
  explicit PELMORANT_AVX2_VERSION RowScalingLanes(const RowScaling& scaling) {
    for (int c = 0; c < 3; ++c) {
      Narrow[c] = _mm256_set1_pd(scaling.Factor[c][0]);
      Wide[c] = _mm256_set1_pd(scaling.Factor[c][1]);
      Offset[c] = _mm256_set1_pd(scaling.Offset[c]);
    }
  }
  __m256d Narrow[3], Wide[3], Offset[3];
};

// Cells j..j + 3 from their four sums side by side (blue, green, red, alpha): turned into one
// vector per channel, made doubles through signed lanes (u = (u - 2^31) + 2^31, exactly), each
// lane's factor picked by its cell's width.
PELMORANT_AVX2_VERSION void ScaleFourCells(const __m128i (&sums)[4], const std::uint32_t* wider,
                                           const RowScalingLanes& scaling, std::int32_t j, float* const planes[3]) {
  const __m128i blueGreenLow = _mm_unpacklo_epi32(sums[0], sums[1]);
  const __m128i blueGreenHigh = _mm_unpacklo_epi32(sums[2], sums[3]);
  const __m128i redAlphaLow = _mm_unpackhi_epi32(sums[0], sums[1]);
  const __m128i redAlphaHigh = _mm_unpackhi_epi32(sums[2], sums[3]);
  const __m128i channels[3] = {_mm_unpacklo_epi64(redAlphaLow, redAlphaHigh),
                               _mm_unpackhi_epi64(blueGreenLow, blueGreenHigh),
                               _mm_unpacklo_epi64(blueGreenLow, blueGreenHigh)};
  const __m256d isWide =
      _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wider + j))));
  const __m128i signBit = _mm_set1_epi32(static_cast<int>(0x80000000u));
  for (int c = 0; c < 3; ++c) {
    const __m256d sum =
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(channels[c], signBit)), _mm256_set1_pd(2147483648.0));
    const __m256d factor = _mm256_blendv_pd(scaling.Narrow[c], scaling.Wide[c], isWide);
    _mm_storeu_ps(planes[c] + j, _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(sum, factor), scaling.Offset[c])));
  }
}

PELMORANT_AVX2_VERSION void ScaleSideBySide(const std::uint32_t* sums, const std::uint32_t* wider,
                                            const RowScaling& scaling, std::int32_t count, float* const planes[3]) {
  const RowScalingLanes lanes(scaling);
  std::int32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    __m128i quads[4];
    for (int k = 0; k < 4; ++k) {
      quads[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * static_cast<std::size_t>(j + k)));
    }
    ScaleFourCells(quads, wider, lanes, j, planes);
  }
  ScaleSideBySideFrom(j, sums, wider, scaling, count, planes);
}

// SumAcrossCells of 16-bit column sums into cells of one or two columns, then ScaleSideBySide,
// four cells at a time without storing their sums: each cell's two columns widened in one step.
PELMORANT_AVX2_VERSION void SumAndScaleColumnPairs(const std::uint16_t* columnSums, const std::int32_t* begins,
                                                   const std::uint32_t* wider, const RowScaling& scaling,
                                                   std::int32_t count, std::uint32_t* sums, float* const planes[3]) {
  const RowScalingLanes lanes(scaling);
  std::int32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    __m128i quads[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i pair = _mm256_cvtepu16_epi32(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnSums + 4 * static_cast<std::size_t>(begins[j + k]))));
      const __m128i second =
          _mm_and_si128(_mm256_extracti128_si256(pair, 1), _mm_set1_epi32(static_cast<int>(wider[j + k])));
      quads[k] = _mm_add_epi32(_mm256_castsi256_si128(pair), second);
    }
    ScaleFourCells(quads, wider, lanes, j, planes);
  }
  for (std::int32_t k = j; k < count; ++k) {
    for (int c = 0; c < 4; ++c) {
      const std::size_t at = 4 * static_cast<std::size_t>(begins[k]) + c;
      sums[4 * static_cast<std::size_t>(k) + c] = columnSums[at] + (columnSums[at + 4] & wider[k]);
    }
  }
  ScaleSideBySideFrom(j, sums, wider, scaling, count, planes);
}
#endif

PELMORANT_BASELINE_VERSION void ScaleSideBySide(const std::uint32_t* sums, const std::uint32_t* wider,
                                                const RowScaling& scaling, std::int32_t count, float* const planes[3]) {
  ScaleSideBySideFrom(0, sums, wider, scaling, count, planes);
}

PELMORANT_BASELINE_VERSION void SumAndScaleColumnPairs(const std::uint16_t* columnSums, const std::int32_t* begins,
                                                       const std::uint32_t* wider, const RowScaling& scaling,
                                                       std::int32_t count, std::uint32_t* sums,
                                                       float* const planes[3]) {
  SumAcrossCells(columnSums, begins, wider, 1, count, PutSideBySide{sums});
  ScaleSideBySide(sums, wider, scaling, count, planes);
}

// The cells of a grid over a box, a row at a time, in column sums of type Sum, which must hold a
// cell's height x 255.
template <typename Sum>
class CellRows {
 public:
  CellRows(std::span<const std::uint8_t> picture, std::int32_t width, const AreaBox& box, std::int32_t cells,
           std::span<float> planes)
      : picture_(picture),
        box_(box),
        cells_(cells),
        planes_(planes),
        columns_(box.Width, cells),
        rowBytes_(static_cast<std::size_t>(box.Width) * 4),
        stride_(static_cast<std::size_t>(width) * 4),
        columnSums_(rowBytes_ + 4),
        shares_(cells),
        sideBySide_(4 * static_cast<std::size_t>(cells)) {}

  // Row i's red, green and blue sums into its place in the planes, as 32-bit integers; with the
  // largest blue, green or red byte of its picture rows (at least 1) when asked, looked for while
  // each row is in the cache.
  std::uint8_t SumRow(std::int32_t i, bool brightest) {
    const std::uint8_t peak = SumColumns(i, brightest);
    SumAcrossCells(columnSums_.data(), columns_.Begins.data(), columns_.Wider.data(), columns_.Narrowest, cells_,
                   PutInPlanes{RowOf(0, i), RowOf(1, i), RowOf(2, i)});
    return peak;
  }

  // Row i's sums scaled in place. Its cells have two pixel counts at most: one division each.
  void ScaleRow(std::int32_t i, const CellScaling& scaling) {
    const auto [narrow, wide] = Shares(i, scaling);
    for (std::int32_t j = 0; j < cells_; ++j) shares_[j] = columns_.Wider[j] ? wide : narrow;
    for (int c = 0; c < 3; ++c) ScaleCellSums(shares_.data(), scaling.Scale[c], scaling.Offset[c], cells_, RowOf(c, i));
  }

  // SumRow then ScaleRow, the sums kept side by side in between rather than in the planes.
  void SumAndScaleRow(std::int32_t i, const CellScaling& scaling) {
    SumColumns(i, false);
    const auto [narrow, wide] = Shares(i, scaling);
    RowScaling row;
    for (int c = 0; c < 3; ++c) {
      row.Factor[c][0] = scaling.Scale[c] * narrow;
      row.Factor[c][1] = scaling.Scale[c] * wide;
      row.Offset[c] = scaling.Offset[c];
    }
    float* const planes[3] = {RowOf(0, i), RowOf(1, i), RowOf(2, i)};
    if constexpr (std::is_same_v<Sum, std::uint16_t>) {
      if (columns_.Narrowest == 1) {
        SumAndScaleColumnPairs(columnSums_.data(), columns_.Begins.data(), columns_.Wider.data(), row, cells_,
                               sideBySide_.data(), planes);
        return;
      }
    }
    SumAcrossCells(columnSums_.data(), columns_.Begins.data(), columns_.Wider.data(), columns_.Narrowest, cells_,
                   PutSideBySide{sideBySide_.data()});
    ScaleSideBySide(sideBySide_.data(), columns_.Wider.data(), row, cells_, planes);
  }

 private:
  float* RowOf(int c, std::int32_t i) const {
    return planes_.data() + (static_cast<std::size_t>(c) * cells_ + i) * static_cast<std::size_t>(cells_);
  }

  const std::uint8_t* BoxRow(std::int32_t y) const {
    return picture_.data() + (box_.Y + y) * stride_ + static_cast<std::size_t>(box_.X) * 4;
  }

  // Row i's column sums, with the largest blue, green or red byte of its picture rows when asked.
  // The next row's picture rows are asked for meanwhile where the box is narrower than the picture:
  // each then starts where the processor's own fetching ahead does not look.
  std::uint8_t SumColumns(std::int32_t i, bool brightest) {
    std::uint8_t peak = 1;
    const Range rows = Cover(i, box_.Height, cells_);
    if (i + 1 < cells_ && rowBytes_ < stride_) {
      const Range next = Cover(i + 1, box_.Height, cells_);
      for (std::int32_t y = std::max(next.Begin, rows.End); y < next.End; ++y) {
        for (std::size_t at = 0; at < rowBytes_; at += 64) __builtin_prefetch(BoxRow(y) + at);
      }
    }
    for (std::int32_t y = rows.Begin; y < rows.End; ++y) {
      const std::uint8_t* row = BoxRow(y);
      if (brightest) peak = std::max(peak, BrightestChannel(row, rowBytes_));
      if (y == rows.Begin) {
        StartCellRow(row, rowBytes_, columnSums_.data());
      } else {
        AddCellRow(row, rowBytes_, columnSums_.data());
      }
    }
    return peak;
  }

  // The shares of row i's narrow and wide cells.
  std::pair<double, double> Shares(std::int32_t i, const CellScaling& scaling) const {
    const Range rows = Cover(i, box_.Height, cells_);
    const std::uint64_t height = static_cast<std::uint64_t>(rows.End - rows.Begin);
    return {scaling.Share(height * static_cast<std::uint64_t>(columns_.Narrowest)),
            scaling.Share(height * static_cast<std::uint64_t>(columns_.Narrowest + 1))};
  }

  std::span<const std::uint8_t> picture_;
  AreaBox box_;
  std::int32_t cells_;
  std::span<float> planes_;
  CellColumns columns_;
  std::size_t rowBytes_, stride_;
  std::vector<Sum> columnSums_;
  std::vector<double> shares_;
  std::vector<std::uint32_t> sideBySide_;
};

// Calls fill(rows) with the CellRows whose column sums hold the box's tallest cell.
template <typename Fill>
void WithCellRows(std::span<const std::uint8_t> picture, std::int32_t width, const AreaBox& box, std::int32_t cells,
                  std::span<float> planes, Fill&& fill) {
  std::int32_t tallest = 0;
  for (std::int32_t i = 0; i < cells; ++i) {
    const Range rows = Cover(i, box.Height, cells);
    tallest = std::max(tallest, rows.End - rows.Begin);
  }
  if (tallest <= 65535 / 255) {
    CellRows<std::uint16_t> rows(picture, width, box, cells, planes);
    fill(rows);
  } else {
    CellRows<std::uint32_t> rows(picture, width, box, cells, planes);
    fill(rows);
  }
}

}  // namespace

Range Cover(std::int32_t k, std::int32_t side, std::int32_t cells) {
  const std::int32_t begin = CellStart(k, side, cells);
  return {begin, std::max(CellStart(k + 1, side, cells), begin + 1)};
}

SamplePoint Sample(std::int32_t k, std::int32_t side, std::int32_t cells) {
  const float x =
      std::clamp((static_cast<float>(k) + 0.5f) * static_cast<float>(cells) / static_cast<float>(side) - 0.5f, 0.0f,
                 static_cast<float>(cells - 1));
  const float lower = std::floor(x);
  const auto index = static_cast<std::int32_t>(lower);
  return {index, std::min(index + 1, cells - 1), x - lower};
}

void FillCells(std::span<const std::uint8_t> picture, std::int32_t width, const AreaBox& box, std::int32_t cells,
               const CellScaling& scaling, std::span<float> planes) {
  WithCellRows(picture, width, box, cells, planes, [&](auto& rows) {
    for (std::int32_t i = 0; i < cells; ++i) rows.SumAndScaleRow(i, scaling);
  });
}

void FillCells(std::span<const std::uint8_t> picture, std::int32_t width, const AreaBox& box, std::int32_t cells,
               const std::function<CellScaling(std::uint8_t brightest)>& scalingFor, std::span<float> planes) {
  WithCellRows(picture, width, box, cells, planes, [&](auto& rows) {
    std::uint8_t brightest = 1;
    for (std::int32_t i = 0; i < cells; ++i) brightest = std::max(brightest, rows.SumRow(i, true));
    const CellScaling scaling = scalingFor(brightest);
    for (std::int32_t i = 0; i < cells; ++i) rows.ScaleRow(i, scaling);
  });
}

std::vector<SamplePoint> SampleRow(std::int32_t side, std::int32_t cells) {
  std::vector<SamplePoint> points(side);
  for (std::int32_t k = 0; k < side; ++k) points[k] = Sample(k, side, cells);
  return points;
}

LerpedRows::LerpedRows(const float* plane, std::int32_t cells, const std::vector<SamplePoint>& columns)
    : plane_(plane),
      cells_(cells),
      width_(static_cast<std::int32_t>(columns.size())),
      lower_(columns.size()),
      upper_(columns.size()),
      weight_(columns.size()) {
  for (std::int32_t x = 0; x < width_; ++x) {
    lower_[x] = columns[x].Lower;
    upper_[x] = columns[x].Upper;
    weight_[x] = columns[x].Weight;
  }
  for (auto& slot : slots_) slot.resize(columns.size());
  PlanWindows();
}

const float* LerpedRows::Row(std::int32_t index, std::int32_t keep) {
  for (int s = 0; s < 2; ++s) {
    if (indices_[s] == index) return slots_[s].data();
  }
  const int s = indices_[0] == keep ? 1 : 0;
  const float* row = plane_ + static_cast<std::size_t>(index) * cells_;
  const std::size_t windowed = kLerpBlock * bases_.size();
  if (windowed > 0) {
    CellSteps(row, cells_, steps_.data());
    LerpWindows(row, steps_.data(), bases_.data(), picks_.data(), weight_.data(), bases_.size(), slots_[s].data());
  }
  LerpRow(row, lower_.data() + windowed, upper_.data() + windowed, weight_.data() + windowed,
          width_ - static_cast<std::int32_t>(windowed), slots_[s].data() + windowed);
  indices_[s] = index;
  return slots_[s].data();
}

// Windows for each whole block of eight columns when every block's lower cells fit in one (as
// they do where the picture side is at least about as long as the plane's; a window starts at
// most eight cells before the row's end), else none.
void LerpedRows::PlanWindows() {
  const std::int32_t lastBase = cells_ - kLerpBlock;
  for (std::int32_t x = 0; x + kLerpBlock <= width_; x += kLerpBlock) {
    const std::int32_t base = std::min(lower_[x], lastBase);
    if (lower_[x + kLerpBlock - 1] - base >= kLerpBlock) {
      bases_.clear();
      picks_.clear();
      return;
    }
    bases_.push_back(base);
    for (std::int32_t k = 0; k < kLerpBlock; ++k) picks_.push_back(lower_[x + k] - base);
  }
  steps_.resize(cells_);
}

void CheckSides(std::int32_t width, std::int32_t height) {
  if (width < 1)
    throw ArgumentOutOfRangeError("width", ArgumentOutOfRangeError::kDefaultMessage, std::to_string(width));
  if (height < 1) {
    throw ArgumentOutOfRangeError("height", ArgumentOutOfRangeError::kDefaultMessage, std::to_string(height));
  }
}

void CheckMask(std::span<const std::uint8_t> mask, std::int32_t width, std::int32_t height) {
  CheckSides(width, height);
  const std::int64_t bytes = static_cast<std::int64_t>(width) * height;
  if (static_cast<std::int64_t>(mask.size()) != bytes) {
    throw ArgumentError("A " + SizeText(width, height) + " mask is " + std::to_string(bytes) + " bytes.", "mask");
  }
}

void CheckPicture(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height) {
  CheckSides(width, height);
  const std::int64_t bytes = static_cast<std::int64_t>(width) * height * 4;
  if (static_cast<std::int64_t>(picture.size()) != bytes) {
    throw ArgumentError("A " + SizeText(width, height) + " BGRA picture is " + std::to_string(bytes) + " bytes.",
                        "picture");
  }
}

void CheckBox(const AreaBox& box, std::int32_t width, std::int32_t height) {
  const bool inside = box.X >= 0 && box.Y >= 0 && box.Width > 0 && box.Height > 0 &&
                      static_cast<std::int64_t>(box.X) + box.Width <= width &&
                      static_cast<std::int64_t>(box.Y) + box.Height <= height;
  if (!inside) throw ArgumentOutOfRangeError("box", "The box must lie inside the picture.", box.ToString());
}

}  // namespace pelmorant::ModelCells
