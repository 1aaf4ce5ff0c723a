#include "model/photo/BackgroundMask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/photo/ModelCells.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant {
namespace {

static_assert(std::endian::native == std::endian::little, "BGRA pixels are read as little-endian words");

// The ImageNet means and deviations of the red, green and blue planes.
constexpr double kBackgroundMeans[] = {0.485, 0.456, 0.406};
constexpr double kBackgroundDeviations[] = {0.229, 0.224, 0.225};

// Vectors of the compiler's own, built for each instruction set the pixel kernels are built for.
typedef std::uint8_t ByteBlock __attribute__((vector_size(32)));
typedef float FloatBlock __attribute__((vector_size(32)));
typedef std::int32_t IntBlock __attribute__((vector_size(32)));
typedef std::uint8_t ByteLanes __attribute__((vector_size(8)));

// The logistic matte of the model's raw scores, in a buffer of the calling thread.
std::vector<float>& MatteOfThisThread() {
  thread_local std::vector<float> matte;
  return matte;
}

// The lowest and highest of `count` values, eight lanes at a time.
PELMORANT_PIXEL_KERNEL std::pair<float, float> LowestAndHighest(const float* values, std::size_t count) {
  constexpr std::size_t kLanes = sizeof(FloatBlock) / sizeof(float);
  float lowest = values[0], highest = values[0];
  std::size_t i = 0;
  if (count >= kLanes) {
    FloatBlock lows, highs;
    std::memcpy(&lows, values, sizeof lows);
    highs = lows;
    for (i = kLanes; i + kLanes <= count; i += kLanes) {
      FloatBlock block;
      std::memcpy(&block, values + i, sizeof block);
      lows = block < lows ? block : lows;
      highs = block > highs ? block : highs;
    }
    for (std::size_t k = 0; k < kLanes; ++k) {
      lowest = std::min(lowest, lows[k]);
      highest = std::max(highest, highs[k]);
    }
  }
  for (; i < count; ++i) {
    lowest = std::min(lowest, values[i]);
    highest = std::max(highest, values[i]);
  }
  return {lowest, highest};
}

// One matte row interpolated along a picture row: out[x] = row[lower[x]] + (row[upper[x]] -
// row[lower[x]]) * weight[x], as ModelCells::Bilinear computes each row's value.
PELMORANT_PIXEL_KERNEL void LerpMatteRow(const float* __restrict row, const std::int32_t* __restrict lower,
                                         const std::int32_t* __restrict upper, const float* __restrict weight,
                                         std::int32_t width, float* __restrict out) {
  for (std::int32_t x = 0; x < width; ++x) out[x] = row[lower[x]] + (row[upper[x]] - row[lower[x]]) * weight[x];
}

// One picture row of alpha bytes between two interpolated matte rows, stretched from lo..lo +
// range to 0..255 (`scale` = 255 / range), eight at a time. Adding and taking away 1.5 x 2^23 rounds a value of 0..255
// to the nearest integer, halves to even, as ToByte does (in the default rounding mode).
PELMORANT_PIXEL_KERNEL void AlphaRow(const float* top, const float* bottom, float weight, float lo, float scale,
                                     std::int32_t width, std::uint8_t* out) {
  constexpr float kRounder = 12582912.0f;
  const auto alphaOf = [=](auto upper, auto lower) {
    const auto value = upper + (lower - upper) * weight;
    auto scaled = (value - lo) * scale;
    scaled = scaled > 0.0f ? scaled : 0.0f;
    scaled = scaled < 255.0f ? scaled : 255.0f;
    return (scaled + kRounder) - kRounder;
  };
  constexpr std::int32_t kLanes = sizeof(FloatBlock) / sizeof(float);
  std::int32_t x = 0;
  for (; x + kLanes <= width; x += kLanes) {
    FloatBlock upper, lower;
    std::memcpy(&upper, top + x, sizeof upper);
    std::memcpy(&lower, bottom + x, sizeof lower);
    // Each lane's value is 0..255, so its low byte is the value: those eight bytes taken out.
    const auto words = reinterpret_cast<ByteBlock>(__builtin_convertvector(alphaOf(upper, lower), IntBlock));
    const ByteLanes bytes = __builtin_shufflevector(words, words, 0, 4, 8, 12, 16, 20, 24, 28);
    std::memcpy(out + x, &bytes, sizeof bytes);
  }
  for (; x < width; ++x) out[x] = ToByte((top[x] + (bottom[x] - top[x]) * weight - lo) * scale);
}

// The matte rows interpolated along the picture's width, the two last used kept: picture rows
// read pairs of matte rows that repeat or move on by one.
class LerpedMatteRows {
 public:
  LerpedMatteRows(const float* matte, std::int32_t width, const std::vector<ModelCells::SamplePoint>& columns)
      : matte_(matte), width_(width), lower_(width), upper_(width), weight_(width) {
    for (std::int32_t x = 0; x < width; ++x) {
      lower_[x] = columns[x].Lower;
      upper_[x] = columns[x].Upper;
      weight_[x] = columns[x].Weight;
    }
    for (auto& slot : slots_) slot.resize(width);
  }

  // Matte row `index`, keeping row `keep` if it is one of the two held.
  const float* Row(std::int32_t index, std::int32_t keep) {
    for (int s = 0; s < 2; ++s) {
      if (indices_[s] == index) return slots_[s].data();
    }
    const int s = indices_[0] == keep ? 1 : 0;
    LerpMatteRow(matte_ + static_cast<std::size_t>(index) * BackgroundMask::kSide, lower_.data(), upper_.data(),
                 weight_.data(), width_, slots_[s].data());
    indices_[s] = index;
    return slots_[s].data();
  }

 private:
  const float* matte_;
  std::int32_t width_;
  std::vector<std::int32_t> lower_, upper_;
  std::vector<float> weight_;
  std::vector<float> slots_[2];
  std::int32_t indices_[2] = {-1, -1};
};

// out = picture with each alpha byte a multiplied by mask m: (a m + 127) / 255, sixteen pixels at
// a time in 16-bit lanes (a m + 127 is at most 65,152).
PELMORANT_PIXEL_KERNEL void MultiplyAlpha(const std::uint8_t* __restrict picture, const std::uint8_t* __restrict mask,
                                          std::size_t pixels, std::uint8_t* __restrict out) {
  typedef std::uint32_t PixelBlock __attribute__((vector_size(64)));
  typedef std::uint16_t AlphaBlock __attribute__((vector_size(32)));
  typedef std::uint8_t MaskBlock __attribute__((vector_size(16)));
  constexpr std::size_t kPixels = sizeof(MaskBlock);
  std::size_t i = 0;
  for (; i + kPixels <= pixels; i += kPixels) {
    PixelBlock block;
    MaskBlock masks;
    std::memcpy(&block, picture + 4 * i, sizeof block);
    std::memcpy(&masks, mask + i, sizeof masks);
    const AlphaBlock alphas = __builtin_convertvector(block >> 24, AlphaBlock);
    const AlphaBlock scaled = (alphas * __builtin_convertvector(masks, AlphaBlock) + 127) / 255;
    block = (block & 0x00FFFFFFu) | (__builtin_convertvector(scaled, PixelBlock) << 24);
    std::memcpy(out + 4 * i, &block, sizeof block);
  }
  for (; i < pixels; ++i) {
    std::uint32_t pixel;
    std::memcpy(&pixel, picture + 4 * i, 4);
    const std::uint32_t alpha = ((pixel >> 24) * mask[i] + 127) / 255;
    pixel = (pixel & 0x00FFFFFFu) | (alpha << 24);
    std::memcpy(out + 4 * i, &pixel, 4);
  }
}

}  // namespace

void BackgroundMask::ModelInput(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height,
                                std::span<float> input) {
  ModelCells::CheckPicture(picture, width, height);
  if (input.size() != kInputValues) {
    throw ArgumentError("The model input holds " + std::to_string(kInputValues) + " values.", "input");
  }
  // (sum / count / peak - mean) / deviation as sum x (scale x 1 / count) - offset.
  const auto scalingFor = [](std::uint8_t peak) {
    ModelCells::CellScaling scaling{[](std::uint64_t count) { return 1.0 / static_cast<double>(count); }};
    for (int c = 0; c < 3; ++c) {
      scaling.Scale[c] = 1.0 / (peak * kBackgroundDeviations[c]);
      scaling.Offset[c] = kBackgroundMeans[c] / kBackgroundDeviations[c];
    }
    return scaling;
  };
  ModelCells::FillCells(picture, width, AreaBox{0, 0, width, height}, kSide, scalingFor, input);
}

std::shared_ptr<PhotoPixels::Bytes> BackgroundMask::Alpha(std::span<const float> output, std::int32_t width,
                                                          std::int32_t height) {
  if (output.size() != kOutputValues) {
    throw ArgumentError("The model output holds " + std::to_string(kOutputValues) + " values.", "output");
  }
  ModelCells::CheckSides(width, height);
  std::vector<float>& matte = MatteOfThisThread();
  matte.resize(kOutputValues);
  const auto logistic = [](float v) { return 1.0f / (1.0f + std::exp(-v)); };
  std::transform(output.begin(), output.end(), matte.begin(), logistic);
  // The logistic only rises, so the matte's lowest and highest are those of the raw scores.
  const auto [lowest, highest] = LowestAndHighest(output.data(), output.size());
  const float lo = logistic(lowest);
  const float range = logistic(highest) - lo;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::shared_ptr<PhotoPixels::Bytes> alpha = RecycledBytes::Take(pixels);
  if (range < 1e-6f) {
    std::fill(alpha->begin(), alpha->end(), 255);
    return alpha;
  }
  LerpedMatteRows rows(matte.data(), width, ModelCells::SampleRow(width, kSide));
  for (std::int32_t y = 0; y < height; ++y) {
    const ModelCells::SamplePoint row = ModelCells::Sample(y, height, kSide);
    const float* top = rows.Row(row.Lower, row.Upper);
    const float* bottom = rows.Row(row.Upper, row.Lower);
    AlphaRow(top, bottom, row.Weight, lo, 255.0f / range, width, alpha->data() + static_cast<std::size_t>(y) * width);
  }
  return alpha;
}

std::shared_ptr<PhotoPixels::Bytes> BackgroundMask::ApplyAlpha(std::span<const std::uint8_t> picture,
                                                               std::span<const std::uint8_t> alpha) {
  if (picture.size() != 4 * alpha.size()) throw ArgumentError("The mask needs one value per pixel.", "alpha");
  std::shared_ptr<PhotoPixels::Bytes> result = RecycledBytes::Take(picture.size());
  MultiplyAlpha(picture.data(), alpha.data(), alpha.size(), result->data());
  return result;
}

}  // namespace pelmorant
