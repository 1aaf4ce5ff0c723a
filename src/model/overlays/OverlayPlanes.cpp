#include "model/overlays/OverlayPlanes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/frames/Bt601.h"
#include "model/frames/Nv12Frame.h"
#include "platform/core/PixelKernel.h"
#include "model/overlays/OverlayLayout.h"
#include "model/pictures/BgraImage.h"

namespace pelmorant {
namespace {

// One covered pixel: its blend weight (0..256) and its colour in BT.601 studio range.
struct WeightedPixel {
  std::int32_t W = 0;
  std::int32_t Y = 0;
  std::int32_t U = 0;
  std::int32_t V = 0;
};

std::int32_t Unpremultiply(std::int32_t colour, std::int32_t alpha) {
  if (alpha == 255) return colour;
  return std::min((alpha / 2 + colour * 255) / alpha, 255);
}

WeightedPixel Convert(const std::uint8_t* bgra, double opacity) {
  const std::int32_t alpha = bgra[3];
  if (alpha == 0) return {};
  const std::int32_t b = Unpremultiply(bgra[0], alpha);
  const std::int32_t g = Unpremultiply(bgra[1], alpha);
  const std::int32_t r = Unpremultiply(bgra[2], alpha);
  return {RoundHalfEvenToInt(alpha * opacity * 256 / 255), Bt601::Luma(r, g, b), Bt601::ChromaU(r, g, b),
          Bt601::ChromaV(r, g, b)};
}

// The even-rounded start and end of a box side before clipping.
std::int64_t EvenDown(std::int64_t value) { return value & ~std::int64_t{1}; }
std::int64_t EvenUp(std::int64_t value) { return (value + 1) & ~std::int64_t{1}; }

// Blends `count` bytes in place: byte = (byte x keep + value + 128) >> 8. The sum never
// exceeds 65,408, so 16-bit lanes give the same bytes as wider ones.
PELMORANT_PIXEL_KERNEL void BlendRow(std::uint8_t* __restrict bytes, const std::uint16_t* __restrict keep,
              const std::uint16_t* __restrict value, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const auto mixed = static_cast<std::uint16_t>(bytes[i] * keep[i] + value[i] + 128);
    bytes[i] = static_cast<std::uint8_t>(mixed >> 8);
  }
}

}  // namespace

std::optional<OverlayPlanes> OverlayPlanes::Create(std::span<const std::uint8_t> premultipliedBgra, std::int32_t stride,
                                                   std::int32_t bitmapWidth, std::int32_t bitmapHeight, std::int32_t x,
                                                   std::int32_t y, double opacity) {
  if (bitmapWidth < 1) throw ArgumentOutOfRangeError("bitmapWidth");
  if (bitmapHeight < 1) throw ArgumentOutOfRangeError("bitmapHeight");
  if (!BgraImage::Fits(premultipliedBgra.size(), bitmapWidth, bitmapHeight, stride)) {
    throw ArgumentError(fmt::format("A {}x{} BGRA bitmap needs stride >= {} and enough bytes.", bitmapWidth,
                                    bitmapHeight, std::int64_t{4} * bitmapWidth),
                        "premultipliedBgra");
  }
  if (!(opacity > 0)) return std::nullopt;
  opacity = std::min(opacity, 1.0);
  const auto placed = OverlayLayout::Place(x, y, bitmapWidth, bitmapHeight);
  if (!placed) return std::nullopt;
  const auto [left, top, width, height] = *placed;

  auto arrays = std::make_shared<Arrays>();
  const auto lumaCount = static_cast<std::size_t>(width) * height;
  arrays->LumaKeep.resize(lumaCount);
  arrays->LumaValue.resize(lumaCount);
  arrays->ChromaKeep.resize(lumaCount / 2);
  arrays->ChromaValue.resize(lumaCount / 2);

  // Two picture rows at a time: each pair of columns is one chroma block.
  std::vector<WeightedPixel> rows(static_cast<std::size_t>(width) * 2);
  bool anyVisible = false;
  for (std::int32_t blockRow = 0; blockRow < height / 2; ++blockRow) {
    for (std::int32_t half = 0; half < 2; ++half) {
      const std::int32_t j = blockRow * 2 + half;
      const std::int64_t sourceRow = std::int64_t{top} + j - y;
      for (std::int32_t i = 0; i < width; ++i) {
        const std::int64_t sourceColumn = std::int64_t{left} + i - x;
        const bool inside =
            sourceRow >= 0 && sourceRow < bitmapHeight && sourceColumn >= 0 && sourceColumn < bitmapWidth;
        const auto pixel =
            inside
                ? Convert(&premultipliedBgra[static_cast<std::size_t>(sourceRow * stride + sourceColumn * 4)], opacity)
                : WeightedPixel{};
        rows[static_cast<std::size_t>(half) * width + i] = pixel;
        const auto at = static_cast<std::size_t>(j) * width + i;
        arrays->LumaKeep[at] = static_cast<std::uint16_t>(256 - pixel.W);
        arrays->LumaValue[at] = static_cast<std::uint16_t>(pixel.W * pixel.Y);
        anyVisible = anyVisible || pixel.W > 0;
      }
    }
    for (std::int32_t k = 0; k < width / 2; ++k) {
      std::int32_t sum = 0, weightedU = 0, weightedV = 0;
      for (const auto at : {2 * k, 2 * k + 1, width + 2 * k, width + 2 * k + 1}) {
        const auto& p = rows[static_cast<std::size_t>(at)];
        sum += p.W;
        weightedU += p.W * p.U;
        weightedV += p.W * p.V;
      }
      const std::int32_t block = (sum + 2) / 4;
      const auto at = static_cast<std::size_t>(blockRow) * width + 2 * k;
      arrays->ChromaKeep[at] = arrays->ChromaKeep[at + 1] = static_cast<std::uint16_t>(256 - block);
      arrays->ChromaValue[at] = static_cast<std::uint16_t>(sum == 0 ? 0 : (2 * weightedU * block + sum) / (2 * sum));
      arrays->ChromaValue[at + 1] =
          static_cast<std::uint16_t>(sum == 0 ? 0 : (2 * weightedV * block + sum) / (2 * sum));
    }
  }
  if (!anyVisible) return std::nullopt;

  const bool whole = left == EvenDown(x) && top == EvenDown(y) &&
                     width == EvenUp(std::int64_t{x} + bitmapWidth) - EvenDown(x) &&
                     height == EvenUp(std::int64_t{y} + bitmapHeight) - EvenDown(y);
  return OverlayPlanes(left, top, width, height, whole, std::move(arrays));
}

std::optional<OverlayPlanes> OverlayPlanes::MovedBy(std::int32_t dx, std::int32_t dy) const {
  if (dx % 2 != 0 || dy % 2 != 0 || !whole_) return std::nullopt;
  const std::int64_t newX = std::int64_t{x_} + dx;
  const std::int64_t newY = std::int64_t{y_} + dy;
  if (newX < 0 || newY < 0 || newX + width_ > kNv12Width || newY + height_ > kNv12Height) {
    return std::nullopt;
  }
  return OverlayPlanes(static_cast<std::int32_t>(newX), static_cast<std::int32_t>(newY), width_, height_, true,
                       arrays_);
}

void OverlayPlanes::BlendOnto(std::span<std::uint8_t> nv12Frame) const {
  if (nv12Frame.size() != kNv12FrameBytes) {
    throw ArgumentError(fmt::format("Frame must be {} bytes.", kNv12FrameBytes), "nv12Frame");
  }
  const auto& a = *arrays_;
  for (std::int32_t j = 0; j < height_; ++j) {
    const auto at = static_cast<std::size_t>(j) * width_;
    BlendRow(&nv12Frame[(static_cast<std::size_t>(y_) + j) * kNv12Pitch + x_], &a.LumaKeep[at], &a.LumaValue[at],
             width_);
  }
  for (std::int32_t r = 0; r < height_ / 2; ++r) {
    const auto at = static_cast<std::size_t>(r) * width_;
    BlendRow(&nv12Frame[kNv12LumaBytes + (static_cast<std::size_t>(y_) / 2 + r) * kNv12Pitch + x_], &a.ChromaKeep[at],
             &a.ChromaValue[at], width_);
  }
}

}  // namespace pelmorant
