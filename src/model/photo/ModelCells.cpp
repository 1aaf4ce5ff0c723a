#include "model/photo/ModelCells.h"

#include <algorithm>
#include <cmath>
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

PELMORANT_PIXEL_KERNEL void StartCellRow(const std::uint8_t* __restrict row, std::size_t count,
                                         std::uint32_t* __restrict sums) {
  for (std::size_t i = 0; i < count; ++i) sums[i] = row[i];
}

PELMORANT_PIXEL_KERNEL void AddCellRow(const std::uint8_t* __restrict row, std::size_t count,
                                       std::uint32_t* __restrict sums) {
  for (std::size_t i = 0; i < count; ++i) sums[i] += row[i];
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

void StartRow(const std::uint8_t* row, std::size_t count, std::uint32_t* sums) { StartCellRow(row, count, sums); }
void AddRow(const std::uint8_t* row, std::size_t count, std::uint32_t* sums) { AddCellRow(row, count, sums); }

std::vector<SamplePoint> SampleRow(std::int32_t side, std::int32_t cells) {
  std::vector<SamplePoint> points(side);
  for (std::int32_t k = 0; k < side; ++k) points[k] = Sample(k, side, cells);
  return points;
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
