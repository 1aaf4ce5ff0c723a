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

// Nearest integer with halves to even, clamped to a byte; NaN gives 0. Adding 2^23 leaves no
// fraction bits, so the sum itself rounds to the nearest integer, halves to even.
std::uint8_t ToByteHalfEven(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  constexpr float kNoFraction = 8'388'608.0f;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>((value + kNoFraction) - kNoFraction));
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
  const std::uint8_t* const pixels = source.Pixels().data();
  const bool alpha = lanes_ == 4;
  // The first tap's products start the sums (the same values as adding them to zero), so the
  // row is written once instead of cleared first.
  for (std::int32_t k = 0; k < vertical_.Count; ++k) {
    const auto tap = static_cast<std::size_t>(y) * vertical_.Count + k;
    const float weight = (*vertical_.Weight)[tap];
    const std::uint8_t* const line = pixels + static_cast<std::size_t>((*vertical_.Index)[tap]) * source.Stride();
    if (k == 0) {
      AccumulateRow<false>(line, weight, alpha, firstColumn, lastColumn);
    } else {
      AccumulateRow<true>(line, weight, alpha, firstColumn, lastColumn);
    }
  }
}

template <bool Add>
void Resampler::AccumulateRow(const std::uint8_t* line, float weight, bool alpha, std::int32_t firstColumn,
                              std::int32_t lastColumn) {
  for (std::int32_t c = firstColumn; c <= lastColumn; ++c) {
    const std::uint8_t* const value = line + 4 * static_cast<std::size_t>(c);
    std::array<float, 4>& sum = rowBuffer_[static_cast<std::size_t>(c)];
    const float products[] = {weight * static_cast<float>(value[0]), weight * static_cast<float>(value[1]),
                              weight * static_cast<float>(value[2]),
                              weight * (alpha ? static_cast<float>(value[3]) : 0.0f)};
    for (int lane = 0; lane < 4; ++lane) sum[lane] = Add ? sum[lane] + products[lane] : products[lane];
  }
}

template <std::uint8_t (*Round)(float)>
void Resampler::ResizeRow(std::uint8_t* row, std::int32_t x0, std::int32_t x1) const {
  const std::int32_t count = horizontal_.Count;
  const std::int32_t* const index = horizontal_.Index->data();
  const float* const weight = horizontal_.Weight->data();
  const std::array<float, 4>* const buffer = rowBuffer_.data();
  for (std::int32_t x = x0; x < x1; ++x) {
    float blue = 0, green = 0, red = 0, alpha = 0;
    const std::size_t first = static_cast<std::size_t>(x) * count;
    for (std::int32_t k = 0; k < count; ++k) {
      const float w = weight[first + k];
      const std::array<float, 4>& value = buffer[index[first + k]];
      blue += w * value[0];
      green += w * value[1];
      red += w * value[2];
      alpha += w * value[3];
    }
    std::uint8_t* const pixel = row + 4 * static_cast<std::size_t>(x);
    pixel[0] = Round(blue);
    pixel[1] = Round(green);
    pixel[2] = Round(red);
    pixel[3] = lanes_ == 4 ? Round(alpha) : 255;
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
  for (std::int32_t y = y0; y < y1; ++y) {
    FillRowBuffer(source, y, firstColumn, lastColumn);
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * destination.Stride();
    if (exactHalf_) {
      ResizeRow<ToByteHalfUp>(row, x0, x1);
    } else {
      ResizeRow<ToByteHalfEven>(row, x0, x1);
    }
  }
}

}  // namespace pelmorant
