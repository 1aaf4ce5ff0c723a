#include "model/frames/Nv12Over.h"

#include <algorithm>
#include <span>

#include "model/frames/Nv12Blend.h"

namespace pelmorant::Nv12Over {
namespace {

std::uint8_t OverByte(std::uint8_t under, std::uint8_t over, int weight) {
  return static_cast<std::uint8_t>(((256 - weight) * under + weight * over + 128) >> 8);
}

}  // namespace

void Blend(const Nv12View& picture, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y, int weight,
           Nv12Image& target) {
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t top = std::max<std::int64_t>(0, y);
  const std::int64_t right = std::min<std::int64_t>(target.Width(), std::int64_t{x} + width);
  const std::int64_t bottom = std::min<std::int64_t>(target.Height(), std::int64_t{y} + height);
  if (left >= right || top >= bottom || weight <= 0) return;
  const std::size_t stride = std::size_t(target.Width());
  const std::span<std::uint8_t> luma = target.Luma();
  for (std::int64_t row = top; row < bottom; ++row) {
    const std::uint8_t* over = picture.LumaRow(std::int32_t(row - y)) + (left - x);
    const std::span<std::uint8_t> under =
        luma.subspan(std::size_t(row) * stride + std::size_t(left), std::size_t(right - left));
    Nv12Blend::Blend(under, std::span<const std::uint8_t>(over, under.size()), weight, under);
  }
  const std::span<std::uint8_t> chroma = target.Chroma();
  for (std::int64_t blockRow = top / 2; blockRow < (bottom + 1) / 2; ++blockRow) {
    const std::int64_t rows = std::min(bottom, 2 * blockRow + 2) - std::max(top, 2 * blockRow);
    const std::int64_t overRow = (std::clamp(2 * blockRow, top, bottom - 1) - y) / 2;
    const std::uint8_t* over = picture.ChromaRow(std::int32_t(overRow));
    std::uint8_t* under = chroma.data() + std::size_t(blockRow) * stride;
    for (std::int64_t block = left / 2; block < (right + 1) / 2; ++block) {
      const std::int64_t columns = std::min(right, 2 * block + 2) - std::max(left, 2 * block);
      const int share = int(weight * rows * columns / 4);
      const std::int64_t overBlock = (std::clamp(2 * block, left, right - 1) - x) / 2;
      for (int plane = 0; plane < 2; ++plane) {
        std::uint8_t& byte = under[2 * block + plane];
        byte = OverByte(byte, over[2 * overBlock + plane], share);
      }
    }
  }
}

}  // namespace pelmorant::Nv12Over
