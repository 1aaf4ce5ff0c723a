#include "model/photo/ModelCells.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "platform/core/PixelKernel.h"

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

// Each cell's red, green and blue sums from a row of column sums: `narrowest` columns added, then
// the next one masked by `wider`, so no branch depends on a cell's width. The column sums hold
// one column of zeros past the row for the last cell.
template <typename Sum>
PELMORANT_PIXEL_KERNEL void SumAcrossCells(const Sum* __restrict columnSums, const std::int32_t* __restrict begins,
                                           const std::uint32_t* __restrict wider, std::int32_t narrowest,
                                           std::int32_t cells, float* __restrict red, float* __restrict green,
                                           float* __restrict blue) {
  typedef Sum Lanes __attribute__((vector_size(4 * sizeof(Sum))));
  const auto columnAt = [](const Sum* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return __builtin_convertvector(lanes, PixelSums);
  };
  const auto store = [&](std::int32_t j, const PixelSums& pixels) {
    std::memcpy(blue + j, &pixels[0], sizeof(float));
    std::memcpy(green + j, &pixels[1], sizeof(float));
    std::memcpy(red + j, &pixels[2], sizeof(float));
  };
  if (narrowest == 1) {  // boxes up to twice the grid's side: no loop over a cell's columns
    for (std::int32_t j = 0; j < cells; ++j) {
      const Sum* at = columnSums + 4 * static_cast<std::size_t>(begins[j]);
      store(j, columnAt(at) + (columnAt(at + 4) & wider[j]));
    }
    return;
  }
  for (std::int32_t j = 0; j < cells; ++j) {
    const Sum* at = columnSums + 4 * static_cast<std::size_t>(begins[j]);
    // 32 bits hold any cell of a picture that fits in memory.
    PixelSums pixels = columnAt(at + 4 * static_cast<std::size_t>(narrowest)) & wider[j];
    for (std::int32_t x = 0; x < narrowest; ++x) pixels += columnAt(at + 4 * static_cast<std::size_t>(x));
    store(j, pixels);
  }
}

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
        shares_(cells) {}

  // Row i's red, green and blue sums into its place in the planes, as 32-bit integers; with the
  // largest blue, green or red byte of its picture rows (at least 1) when asked, looked for while
  // each row is in the cache.
  std::uint8_t SumRow(std::int32_t i, bool brightest) {
    std::uint8_t peak = 1;
    const Range rows = Cover(i, box_.Height, cells_);
    for (std::int32_t y = rows.Begin; y < rows.End; ++y) {
      const std::uint8_t* row = picture_.data() + (box_.Y + y) * stride_ + static_cast<std::size_t>(box_.X) * 4;
      if (brightest) peak = std::max(peak, BrightestChannel(row, rowBytes_));
      if (y == rows.Begin) {
        StartCellRow(row, rowBytes_, columnSums_.data());
      } else {
        AddCellRow(row, rowBytes_, columnSums_.data());
      }
    }
    SumAcrossCells(columnSums_.data(), columns_.Begins.data(), columns_.Wider.data(), columns_.Narrowest, cells_,
                   RowOf(0, i), RowOf(1, i), RowOf(2, i));
    return peak;
  }

  // Row i's sums scaled in place. Its cells have two pixel counts at most: one division each.
  void ScaleRow(std::int32_t i, const CellScaling& scaling) {
    const Range rows = Cover(i, box_.Height, cells_);
    const std::uint64_t height = static_cast<std::uint64_t>(rows.End - rows.Begin);
    const double narrow = scaling.Share(height * static_cast<std::uint64_t>(columns_.Narrowest));
    const double wide = scaling.Share(height * static_cast<std::uint64_t>(columns_.Narrowest + 1));
    for (std::int32_t j = 0; j < cells_; ++j) shares_[j] = columns_.Wider[j] ? wide : narrow;
    for (int c = 0; c < 3; ++c) ScaleCellSums(shares_.data(), scaling.Scale[c], scaling.Offset[c], cells_, RowOf(c, i));
  }

 private:
  float* RowOf(int c, std::int32_t i) const {
    return planes_.data() + (static_cast<std::size_t>(c) * cells_ + i) * static_cast<std::size_t>(cells_);
  }

  std::span<const std::uint8_t> picture_;
  AreaBox box_;
  std::int32_t cells_;
  std::span<float> planes_;
  CellColumns columns_;
  std::size_t rowBytes_, stride_;
  std::vector<Sum> columnSums_;
  std::vector<double> shares_;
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
    for (std::int32_t i = 0; i < cells; ++i) {
      rows.SumRow(i, false);
      rows.ScaleRow(i, scaling);
    }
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
