#include "model/bubble/BubbleImage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/frames/Bt601.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {
namespace {

static_assert(std::endian::native == std::endian::little, "pixels are stored as 32-bit words");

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

inline std::uint32_t ClampToByte(int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); }

inline std::uint32_t Premultiplied(std::uint32_t colour, std::uint32_t alpha) { return (colour * alpha + 127) / 255; }

// The BT.601 studio-range colour of source column `x` (blue, green, red, in the low three bytes).
struct Bgr {
  std::uint32_t Blue, Green, Red;
};
inline Bgr ColourAt(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict chroma, int x) {
  const int c = 298 * (luma[x] - 16);
  const int d = chroma[x & ~1] - 128;
  const int e = chroma[x | 1] - 128;
  return {ClampToByte((c + 516 * d + 128) >> 8), ClampToByte((c - 100 * d - 208 * e + 128) >> 8),
          ClampToByte((c + 409 * e + 128) >> 8)};
}

inline void Store(std::uint8_t* out, std::uint32_t pixel) { std::memcpy(out, &pixel, sizeof pixel); }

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
  spans_.resize(std::size_t(size));
  for (int j = 0; j < size; ++j) {
    const std::uint8_t* row = coverage_.data() + std::size_t(j) * size;
    RowSpan span;
    span.CoveredBegin = static_cast<int>(std::find_if(row, row + size, [](std::uint8_t a) { return a != 0; }) - row);
    span.CoveredEnd = size;
    while (span.CoveredEnd > span.CoveredBegin && row[span.CoveredEnd - 1] == 0) --span.CoveredEnd;
    span.OpaqueBegin = static_cast<int>(std::find(row + span.CoveredBegin, row + span.CoveredEnd, 255) - row);
    span.OpaqueEnd = span.OpaqueBegin;
    while (span.OpaqueEnd < span.CoveredEnd && row[span.OpaqueEnd] == 255) ++span.OpaqueEnd;
    spans_[std::size_t(j)] = span;
  }
  coverageSize_ = size;
  coverageShape_ = shape;
}

void BubbleImage::KeepColumns(const PixelRect& crop, int size, bool mirror) {
  if (size == columnsSize_ && crop == columnsCrop_ && mirror == columnsMirror_) return;
  columns_.resize(std::size_t(size));
  rowLuma_.resize(std::size_t(size));
  rowU_.resize(std::size_t(size));
  rowV_.resize(std::size_t(size));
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
    // A copy: the pixel stores (bytes) could otherwise change it, which keeps loops from vectorising.
    const RowSpan span = spans_[std::size_t(j)];
    std::uint8_t* out = bgra.data() + std::size_t(j) * size * 4;
    const std::int32_t* columns = columns_.data();
    std::memset(out, 0, std::size_t(span.CoveredBegin) * 4);
    // The edge: each pixel premultiplied by its coverage (none where it is zero).
    const auto edge = [&](int from, int to) {
      for (int u = from; u < to; ++u) {
        const std::uint32_t a = alphaRow[u];
        if (a == 0) {
          Store(out + 4 * u, 0);
          continue;
        }
        const Bgr colour = ColourAt(lumaRow, chromaRow, columns[u]);
        Store(out + 4 * u, Premultiplied(colour.Blue, a) | Premultiplied(colour.Green, a) << 8 |
                               Premultiplied(colour.Red, a) << 16 | a << 24);
      }
    };
    edge(span.CoveredBegin, span.OpaqueBegin);
    // Fully covered: the colour as it is, the samples gathered first so that the conversion
    // runs over straight rows.
    std::uint8_t* __restrict y = rowLuma_.data();
    std::uint8_t* __restrict cu = rowU_.data();
    std::uint8_t* __restrict cv = rowV_.data();
    for (int u = span.OpaqueBegin; u < span.OpaqueEnd; ++u) {
      const int x = columns[u];
      y[u] = lumaRow[x];
      cu[u] = chromaRow[x & ~1];
      cv[u] = chromaRow[x | 1];
    }
    for (int u = span.OpaqueBegin; u < span.OpaqueEnd; ++u) Store(out + 4 * u, Bt601::OpaqueBgra(std::int16_t(y[u]), std::int16_t(cu[u]), std::int16_t(cv[u])));
    edge(span.OpaqueEnd, span.CoveredEnd);
    std::memset(out + 4 * span.CoveredEnd, 0, std::size_t(size - span.CoveredEnd) * 4);
  }
}

}  // namespace pelmorant
