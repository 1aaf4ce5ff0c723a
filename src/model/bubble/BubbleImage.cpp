#include "model/bubble/BubbleImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {
namespace {

constexpr double kRoundedSquareRadius = 0.22;

std::uint8_t CoverageAt(int u, int j, double half, double radius) {
  const double qx = std::abs(u + 0.5 - half) - (half - radius);
  const double qy = std::abs(j + 0.5 - half) - (half - radius);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  const double outside = std::sqrt(ox * ox + oy * oy);
  const double distance = outside + std::min(std::max(qx, qy), 0.0) - radius;
  const double coverage = std::clamp(0.5 - distance, 0.0, 1.0);
  return static_cast<std::uint8_t>(RoundHalfEven(coverage * 255));
}

inline std::uint8_t ClampToByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

inline std::uint8_t Premultiplied(int colour, int alpha) {
  return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

}  // namespace

void BubbleImage::Coverage(int size, BubbleShape shape, std::span<std::uint8_t> alpha) {
  const double half = size / 2.0;
  const double radius = shape == BubbleShape::RoundedSquare ? size * kRoundedSquareRadius : half;
  for (int j = 0; j < size; ++j)
    for (int u = 0; u < size; ++u) alpha[std::size_t(j) * size + u] = CoverageAt(u, j, half, radius);
}

void BubbleImage::KeepCoverage(int size, BubbleShape shape) {
  if (size == coverageSize_ && shape == coverageShape_) return;
  coverage_.resize(std::size_t(size) * size);
  Coverage(size, shape, coverage_);
  coverageSize_ = size;
  coverageShape_ = shape;
}

void BubbleImage::KeepColumns(const PixelRect& crop, int size, bool mirror) {
  if (size == columnsSize_ && crop == columnsCrop_ && mirror == columnsMirror_) return;
  columns_.resize(std::size_t(size));
  for (int i = 0; i < size; ++i) {
    const std::int64_t source = SaturatingCast<std::int32_t>((i + 0.5) * crop.Width / size) + std::int64_t{crop.X};
    const std::int32_t column = static_cast<std::int32_t>(std::clamp<std::int64_t>(source, 0, kNv12Width - 1));
    columns_[mirror ? size - 1 - i : i] = column;
  }
  columnsSize_ = size;
  columnsCrop_ = crop;
  columnsMirror_ = mirror;
}

void BubbleImage::Render(std::span<const std::uint8_t> nv12, const PixelRect& crop, int size, bool mirror,
                         BubbleShape shape, std::span<std::uint8_t> bgra) {
  if (size < 1) throw ArgumentOutOfRangeError("size", ArgumentOutOfRangeError::kDefaultMessage, std::to_string(size));
  if (nv12.size() < kNv12FrameBytes)
    throw ArgumentError("An NV12 frame is " + std::to_string(kNv12FrameBytes) + " bytes.", "nv12");
  const std::size_t needed = std::size_t(size) * std::size_t(size) * 4;
  if (bgra.size() < needed) {
    const std::string side = std::to_string(size);
    throw ArgumentError("A " + side + "x" + side + " Bubble needs " + std::to_string(needed) + " bytes.", "bgra");
  }
  KeepCoverage(size, shape);
  KeepColumns(crop, size, mirror);
  const std::uint8_t* luma = nv12.data();
  const std::uint8_t* chroma = nv12.data() + kNv12LumaBytes;
  for (int j = 0; j < size; ++j) {
    const std::int64_t row = SaturatingCast<std::int32_t>(double(crop.Height) * (j + 0.5) / size) + std::int64_t{crop.Y};
    const int sy = static_cast<int>(std::clamp<std::int64_t>(row, 0, kNv12Height - 1));
    const std::uint8_t* lumaRow = luma + std::size_t(sy) * kNv12Pitch;
    const std::uint8_t* chromaRow = chroma + std::size_t(sy / 2) * kNv12Pitch;
    const std::uint8_t* alphaRow = coverage_.data() + std::size_t(j) * size;
    std::uint8_t* out = bgra.data() + std::size_t(j) * size * 4;
    for (int u = 0; u < size; ++u, out += 4) {
      const int a = alphaRow[u];
      if (a == 0) {
        std::memset(out, 0, 4);
        continue;
      }
      const int x = columns_[u];
      const int c = 298 * (lumaRow[x] - 16);
      const int d = chromaRow[x & ~1] - 128;
      const int e = chromaRow[x | 1] - 128;
      out[0] = Premultiplied(ClampToByte((c + 516 * d + 128) >> 8), a);
      out[1] = Premultiplied(ClampToByte((c - 100 * d - 208 * e + 128) >> 8), a);
      out[2] = Premultiplied(ClampToByte((c + 409 * e + 128) >> 8), a);
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
}

}  // namespace pelmorant
