#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "model/photo/AreaBox.h"

namespace pelmorant {

// How the AI models' fixed-size planes meet pictures of any size: cells that average picture
// pixels on the way in, bilinear samples on the way out, and the size checks both models share.
namespace ModelCells {

// The picture pixels [Begin, End) that model cell k of `cells` covers on a side of `side` pixels:
// several pixels when scaling down, one pixel repeated over several cells when scaling up.
struct Range {
  std::int32_t Begin = 0;
  std::int32_t End = 0;
};
Range Cover(std::int32_t k, std::int32_t side, std::int32_t cells);

// Where picture index k of a side of `side` pixels reads a plane of `cells` cells: between cells
// Lower and Upper with Weight on Upper, computed in 32-bit floats.
struct SamplePoint {
  std::int32_t Lower = 0;
  std::int32_t Upper = 0;
  float Weight = 0;
};
SamplePoint Sample(std::int32_t k, std::int32_t side, std::int32_t cells);

// Sample for every index of a side, made once per call so that the pixel loops only look up.
std::vector<SamplePoint> SampleRow(std::int32_t side, std::int32_t cells);

// The rows of a cells x cells plane (at least 8 cells) interpolated along a picture side whose
// pixels read it at `columns`, as Bilinear does first, the two last asked for kept: picture rows
// read pairs of plane rows that repeat or move on by one.
class LerpedRows {
 public:
  LerpedRows(const float* plane, std::int32_t cells, const std::vector<SamplePoint>& columns);

  // Plane row `index` interpolated, keeping row `keep` if it is one of the two held.
  const float* Row(std::int32_t index, std::int32_t keep);

 private:
  void PlanWindows();

  const float* plane_;
  std::int32_t cells_, width_;
  std::vector<std::int32_t> lower_, upper_;
  std::vector<float> weight_;
  // Blocks of eight columns whose lower cells lie in the eight cells from their base on: each
  // block's base and its eight picks (lower - base).
  std::vector<std::int32_t> bases_, picks_;
  std::vector<float> steps_;
  std::vector<float> slots_[2];
  std::int32_t indices_[2] = {-1, -1};
};

// The value of a cells x cells plane at a row and column sample point.
inline float Bilinear(const float* plane, std::int32_t cells, const SamplePoint& row, const SamplePoint& column) {
  const float* upper = plane + static_cast<std::int64_t>(row.Lower) * cells;
  const float* lower = plane + static_cast<std::int64_t>(row.Upper) * cells;
  const float top = upper[column.Lower] + (upper[column.Upper] - upper[column.Lower]) * column.Weight;
  const float bottom = lower[column.Lower] + (lower[column.Upper] - lower[column.Lower]) * column.Weight;
  return top + (bottom - top) * row.Weight;
}

// How a cell's sums of red, green and blue (c = 0, 1, 2) become model values: sum x (Scale[c] x
// Share(count)) - Offset[c], with count the cell's pixels.
struct CellScaling {
  std::function<double(std::uint64_t count)> Share;
  double Scale[3] = {1, 1, 1};
  double Offset[3] = {0, 0, 0};
};

// Fills `planes`, a red, a green and a blue plane of cells x cells values, from the cells of a
// cells x cells grid laid over `box` of a BGRA picture `width` pixels wide, scaled by `scaling`.
// Each cell row's picture rows are summed down their columns first, all four bytes of each pixel
// side by side (in 16 bits when its cells are at most 257 rows high, else in 32), then across its
// cells.
void FillCells(std::span<const std::uint8_t> picture, std::int32_t width, const AreaBox& box, std::int32_t cells,
               const CellScaling& scaling, std::span<float> planes);

// The same scaled as scalingFor(the largest blue, green or red byte in the box, at least 1) says:
// the sums wait in `planes` until the whole box is read.
void FillCells(std::span<const std::uint8_t> picture, std::int32_t width, const AreaBox& box, std::int32_t cells,
               const std::function<CellScaling(std::uint8_t brightest)>& scalingFor, std::span<float> planes);

// Argument errors for a side below 1 ("width", "height"), for a mask or picture whose size does not match, and for a
// box that leaves the picture; lengths are computed in 64 bits so that a huge size cannot wrap into a match.
void CheckSides(std::int32_t width, std::int32_t height);
void CheckMask(std::span<const std::uint8_t> mask, std::int32_t width, std::int32_t height);
void CheckPicture(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height);
void CheckBox(const AreaBox& box, std::int32_t width, std::int32_t height);

}  // namespace ModelCells
}  // namespace pelmorant
