#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The value of a cells x cells plane at a row and column sample point.
inline float Bilinear(const float* plane, std::int32_t cells, const SamplePoint& row, const SamplePoint& column) {
  const float* upper = plane + static_cast<std::int64_t>(row.Lower) * cells;
  const float* lower = plane + static_cast<std::int64_t>(row.Upper) * cells;
  const float top = upper[column.Lower] + (upper[column.Upper] - upper[column.Lower]) * column.Weight;
  const float bottom = lower[column.Lower] + (lower[column.Upper] - lower[column.Lower]) * column.Weight;
  return top + (bottom - top) * row.Weight;
}

// Sums of blue, green and red over one cell of a box of the picture, with its pixel count.
struct CellSum {
  std::uint64_t Blue = 0;
  std::uint64_t Green = 0;
  std::uint64_t Red = 0;
  std::uint64_t Count = 0;
};

// sums[i] = row[i], or sums[i] += row[i], for each of `count` bytes: the first picture row of a
// cell row, or another one, into its column sums.
void StartRow(const std::uint8_t* row, std::size_t count, std::uint32_t* sums);
void AddRow(const std::uint8_t* row, std::size_t count, std::uint32_t* sums);

// The blue, green, red and alpha sums of one pixel column, in a vector of the compiler's own.
typedef std::uint32_t PixelSums __attribute__((vector_size(16)));

// Calls visit(row, column, sum) for every cell of a cells x cells grid laid over `box` of a
// BGRA picture `width` pixels wide, row by row. Reads every pixel of the box once per cell row
// that covers it, into column sums of all four bytes of each pixel side by side (a loop the
// compiler vectorises); allocates one row of column sums.
template <typename Visit>
void ForEachCell(std::span<const std::uint8_t> picture, std::int32_t width, const AreaBox& box, std::int32_t cells,
                 Visit&& visit) {
  std::vector<Range> columns(cells);
  for (std::int32_t j = 0; j < cells; ++j) columns[j] = Cover(j, box.Width, cells);
  const std::size_t rowBytes = static_cast<std::size_t>(box.Width) * 4;
  std::vector<std::uint32_t> columnSums(rowBytes);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::int32_t i = 0; i < cells; ++i) {
    const Range rows = Cover(i, box.Height, cells);
    for (std::int32_t y = rows.Begin; y < rows.End; ++y) {
      const std::uint8_t* row = picture.data() + (box.Y + y) * stride + static_cast<std::size_t>(box.X) * 4;
      (y == rows.Begin ? StartRow : AddRow)(row, rowBytes, columnSums.data());
    }
    const std::uint64_t height = static_cast<std::uint64_t>(rows.End - rows.Begin);
    for (std::int32_t j = 0; j < cells; ++j) {
      // A pixel's four column sums added at once; 32 bits hold any cell of a picture that fits in memory.
      PixelSums pixels = {};
      for (std::int32_t x = columns[j].Begin; x < columns[j].End; ++x) {
        PixelSums column;
        std::memcpy(&column, columnSums.data() + 4 * static_cast<std::size_t>(x), sizeof column);
        pixels += column;
      }
      const CellSum sum{pixels[0], pixels[1], pixels[2],
                        height * static_cast<std::uint64_t>(columns[j].End - columns[j].Begin)};
      visit(i, j, sum);
    }
  }
}

// Argument errors for a side below 1 ("width", "height"), for a mask or picture whose size does not match, and for a
// box that leaves the picture; lengths are computed in 64 bits so that a huge size cannot wrap into a match.
void CheckSides(std::int32_t width, std::int32_t height);
void CheckMask(std::span<const std::uint8_t> mask, std::int32_t width, std::int32_t height);
void CheckPicture(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height);
void CheckBox(const AreaBox& box, std::int32_t width, std::int32_t height);

}  // namespace ModelCells
}  // namespace pelmorant
