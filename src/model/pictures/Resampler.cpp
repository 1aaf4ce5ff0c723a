#include "model/pictures/Resampler.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/core/ArgumentError.h"

namespace pelmorant {
namespace {

struct Tap {
  std::int32_t Index;
  double Weight;
};

// Area averaging: each output covers `scale` source samples; partly covered samples at
// either end count by the covered fraction.
void AreaShrinkingTaps(std::int32_t i, double scale, std::int32_t sourceCount, std::vector<Tap>& taps) {
  const std::int32_t last = sourceCount - 1;
  const double start = i * scale;
  const double end = start + scale;
  const double cell = std::min(scale, sourceCount - start);
  const auto past = static_cast<std::int32_t>(std::min(std::floor(end), static_cast<double>(last)));
  const auto first = std::min(static_cast<std::int32_t>(std::ceil(start)), past);
  if (first - start > 0.001) taps.push_back({first - 1, (first - start) / cell});
  for (std::int32_t s = first; s < past; ++s) taps.push_back({s, 1.0 / cell});
  if (end - past > 0.001) taps.push_back({past, std::min({end - past, 1.0, cell}) / cell});
}

void TwoTaps(double x0, double f, std::int32_t last, std::vector<Tap>& taps) {
  if (x0 < 0) {
    taps.push_back({0, 1.0});
    taps.push_back({std::min(last, 1), 0.0});
  } else if (x0 >= last) {
    taps.push_back({last, 1.0});
    taps.push_back({last, 0.0});
  } else {
    const auto x = static_cast<std::int32_t>(x0);
    taps.push_back({x, 1.0 - f});
    taps.push_back({std::min(last, x + 1), f});
  }
}

// Linear interpolation with the phase of area averaging, for Area while enlarging.
void AreaEnlargingTaps(std::int32_t i, double scale, std::int32_t last, std::vector<Tap>& taps) {
  const double x0 = std::floor(i * scale);
  double f = i + 1 - (x0 + 1) / scale;
  f = f <= 0 ? 0.0 : f - std::floor(f);
  TwoTaps(x0, f, last, taps);
}

void LinearTaps(std::int32_t i, double scale, std::int32_t last, std::vector<Tap>& taps) {
  const double position = (i + 0.5) * scale - 0.5;
  const double x0 = std::floor(position);
  TwoTaps(x0, position - x0, last, taps);
}

// Cubic convolution with coefficient -0.75.
void CubicTaps(std::int32_t i, double scale, std::int32_t last, std::vector<Tap>& taps) {
  const double position = (i + 0.5) * scale - 0.5;
  const double x0 = std::floor(position);
  const double t = position - x0;
  const double w0 = ((-0.75 * (t + 1) + 3.75) * (t + 1) - 6) * (t + 1) + 3;
  const double w1 = (1.25 * t - 2.25) * t * t + 1;
  const double w2 = (1.25 * (1 - t) - 2.25) * (1 - t) * (1 - t) + 1;
  const double w3 = 1 - w0 - w1 - w2;
  const auto x = static_cast<std::int32_t>(x0);
  const double weights[] = {w0, w1, w2, w3};
  for (std::int32_t k = 0; k < 4; ++k) taps.push_back({std::clamp(x - 1 + k, 0, last), weights[k]});
}

// Nearest integer with halves to even, clamped to a byte; NaN gives 0.
std::uint8_t ToByteHalfEven(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  const float lower = std::floor(value);
  const float diff = value - lower;
  auto result = static_cast<std::int32_t>(lower);
  if (diff > 0.5f || (diff == 0.5f && (result & 1) != 0)) ++result;
  return static_cast<std::uint8_t>(result);
}

// floor(value + 0.5), clamped to a byte; NaN gives 0.
std::uint8_t ToByteHalfUp(float value) {
  const float rounded = std::floor(value + 0.5f);
  if (!(rounded > 0.0f)) return 0;
  return rounded >= 255.0f ? 255 : static_cast<std::uint8_t>(rounded);
}

}  // namespace

Resampler::Taps Resampler::Taps::Build(std::int32_t count, std::int32_t sourceCount, ResizeFilter filter,
                                       bool shrinking) {
  if (count < 1) throw ArgumentOutOfRangeError("count");
  if (sourceCount < 1) throw ArgumentOutOfRangeError("sourceCount");
  const double scale = static_cast<double>(sourceCount) / count;
  const std::int32_t last = sourceCount - 1;
  std::vector<std::vector<Tap>> perOutput(static_cast<std::size_t>(count));
  std::size_t longest = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    auto& taps = perOutput[static_cast<std::size_t>(i)];
    if (filter == ResizeFilter::Area) {
      if (shrinking) {
        AreaShrinkingTaps(i, scale, sourceCount, taps);
      } else {
        AreaEnlargingTaps(i, scale, last, taps);
      }
    } else if (filter == ResizeFilter::Cubic) {
      CubicTaps(i, scale, last, taps);
    } else {
      LinearTaps(i, scale, last, taps);
    }
    longest = std::max(longest, taps.size());
  }
  auto index = std::make_shared<std::vector<std::int32_t>>(count * longest);
  auto weight = std::make_shared<std::vector<float>>(count * longest);
  for (std::size_t i = 0; i < perOutput.size(); ++i) {
    const auto& taps = perOutput[i];
    const std::int32_t padIndex = taps.empty() ? 0 : taps.front().Index;
    for (std::size_t k = 0; k < longest; ++k) {
      const bool real = k < taps.size();
      (*index)[i * longest + k] = real ? taps[k].Index : padIndex;
      (*weight)[i * longest + k] = real ? static_cast<float>(taps[k].Weight) : 0.0f;
    }
  }
  return Taps{static_cast<std::int32_t>(longest), std::move(index), std::move(weight)};
}

std::pair<std::int32_t, std::int32_t> Resampler::Taps::SourceSpan(std::int32_t from, std::int32_t to) const {
  const auto begin = Index->begin() + static_cast<std::ptrdiff_t>(from) * Count;
  const auto end = Index->begin() + static_cast<std::ptrdiff_t>(to) * Count;
  const auto [low, high] = std::minmax_element(begin, end);
  return {*low, *high};
}

std::string Resampler::Taps::ToString() const {
  return fmt::format("Taps {{ Count = {}, Index = [{} entries], Weight = [{} entries] }}", Count,
                     Index ? Index->size() : 0, Weight ? Weight->size() : 0);
}

Resampler::Resampler(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t destinationWidth,
                     std::int32_t destinationHeight, ResizeFilter filter, ResizeAlpha alpha)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      destinationWidth_(destinationWidth),
      destinationHeight_(destinationHeight) {
  if (sourceWidth < 1) throw ArgumentOutOfRangeError("sourceWidth");
  if (sourceHeight < 1) throw ArgumentOutOfRangeError("sourceHeight");
  if (destinationWidth < 1) throw ArgumentOutOfRangeError("destinationWidth");
  if (destinationHeight < 1) throw ArgumentOutOfRangeError("destinationHeight");
  const bool area = filter == ResizeFilter::Area;
  const bool shrinking = area && destinationWidth <= sourceWidth && destinationHeight <= sourceHeight;
  horizontal_ = Taps::Build(destinationWidth, sourceWidth, filter, shrinking);
  vertical_ = Taps::Build(destinationHeight, sourceHeight, filter, shrinking);
  exactHalf_ = area && sourceWidth == 2 * destinationWidth && sourceHeight == 2 * destinationHeight;
  lanes_ = alpha == ResizeAlpha::Filtered ? 4 : 3;
  rowBuffer_.resize(static_cast<std::size_t>(sourceWidth));
}

void Resampler::FillRowBuffer(const ReadOnlyBgraImage& source, std::int32_t y, std::int32_t firstColumn,
                              std::int32_t lastColumn) {
  std::fill(rowBuffer_.begin() + firstColumn, rowBuffer_.begin() + lastColumn + 1, std::array<float, 4>{});
  const auto pixels = source.Pixels();
  for (std::int32_t k = 0; k < vertical_.Count; ++k) {
    const auto tap = static_cast<std::size_t>(y) * vertical_.Count + k;
    const float weight = (*vertical_.Weight)[tap];
    const std::size_t rowStart = static_cast<std::size_t>((*vertical_.Index)[tap]) * source.Stride();
    for (std::int32_t c = firstColumn; c <= lastColumn; ++c) {
      const std::size_t offset = rowStart + 4 * static_cast<std::size_t>(c);
      auto value = Load(pixels, offset);
      if (lanes_ == 4) value[3] = static_cast<float>(pixels[offset + 3]);
      auto& sum = rowBuffer_[static_cast<std::size_t>(c)];
      for (int lane = 0; lane < 4; ++lane) sum[lane] += weight * value[lane];
    }
  }
}

void Resampler::Resize(const ReadOnlyBgraImage& source, const BgraImage& destination, PixelRect region) {
  if (source.Width() != sourceWidth_ || source.Height() != sourceHeight_ || destination.Width() != destinationWidth_ ||
      destination.Height() != destinationHeight_) {
    throw ArgumentError(
        fmt::format("Expected {}x{} -> {}x{}.", sourceWidth_, sourceHeight_, destinationWidth_, destinationHeight_),
        "source");
  }
  const auto x0 = std::max(region.X, 0);
  const auto x1 =
      static_cast<std::int32_t>(std::min<std::int64_t>(destinationWidth_, std::int64_t{region.X} + region.Width));
  const auto y0 = std::max(region.Y, 0);
  const auto y1 =
      static_cast<std::int32_t>(std::min<std::int64_t>(destinationHeight_, std::int64_t{region.Y} + region.Height));
  if (x0 >= x1 || y0 >= y1) return;

  const auto [firstColumn, lastColumn] = horizontal_.SourceSpan(x0, x1);
  const auto out = destination.Pixels();
  const auto& index = *horizontal_.Index;
  const auto& weight = *horizontal_.Weight;
  for (std::int32_t y = y0; y < y1; ++y) {
    FillRowBuffer(source, y, firstColumn, lastColumn);
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * destination.Stride();
    for (std::int32_t x = x0; x < x1; ++x) {
      std::array<float, 4> sum{};
      for (std::int32_t k = 0; k < horizontal_.Count; ++k) {
        const auto tap = static_cast<std::size_t>(x) * horizontal_.Count + k;
        const auto& value = rowBuffer_[static_cast<std::size_t>(index[tap])];
        for (int lane = 0; lane < 4; ++lane) sum[lane] += weight[tap] * value[lane];
      }
      std::uint8_t* pixel = row + 4 * static_cast<std::size_t>(x);
      for (int lane = 0; lane < lanes_; ++lane)
        pixel[lane] = exactHalf_ ? ToByteHalfUp(sum[lane]) : ToByteHalfEven(sum[lane]);
      if (lanes_ == 3) pixel[3] = 255;
    }
  }
}

}  // namespace pelmorant
