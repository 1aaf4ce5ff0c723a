#include "model/photo/BackgroundMask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/photo/MatteExp.h"
#include "model/photo/ModelCells.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"
#include "platform/core/PixelKernel.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant {
namespace {

static_assert(std::endian::native == std::endian::little, "BGRA pixels are read as little-endian words");

// The ImageNet means and deviations of the red, green and blue planes.
constexpr double kBackgroundMeans[] = {0.485, 0.456, 0.406};
constexpr double kBackgroundDeviations[] = {0.229, 0.224, 0.225};

// Vectors of the compiler's own, built for each instruction set the pixel kernels are built for.
typedef float FloatBlock __attribute__((vector_size(32)));
typedef std::uint32_t WordBlock __attribute__((vector_size(32)));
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

// values[i] = 1 / (1 + values[i]) for each of `count` values.
PELMORANT_PIXEL_KERNEL void Reciprocals(float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) values[i] = 1.0f / (1.0f + values[i]);
}

// Where a picture row's alpha bytes come from: two interpolated matte rows, the weight between
// them, and the stretch from lo..lo + range to 0..255 (Scale = 255 / range).
struct MatteLine {
  const float* Top;
  const float* Bottom;
  float Weight, Lo, Scale;

  std::uint8_t At(std::size_t x) const { return ToByte((Top[x] + (Bottom[x] - Top[x]) * Weight - Lo) * Scale); }

  // The alpha bytes of pixels x..x + 7, one a lane, as At gives them.
  [[gnu::always_inline]] WordBlock Lanes(std::size_t x) const {
    FloatBlock upper, lower;
    std::memcpy(&upper, Top + x, sizeof upper);
    std::memcpy(&lower, Bottom + x, sizeof lower);
    return ToByteLanes<WordBlock>((upper + (lower - upper) * Weight - Lo) * Scale);
  }
};

// Alpha bytes given one per pixel.
struct GivenAlpha {
  const std::uint8_t* Bytes;

  std::uint8_t At(std::size_t x) const { return Bytes[x]; }

  [[gnu::always_inline]] WordBlock Lanes(std::size_t x) const {
    ByteLanes bytes;
    std::memcpy(&bytes, Bytes + x, sizeof bytes);
    return __builtin_convertvector(bytes, WordBlock);
  }
};

// One picture row of alpha bytes, eight at a time.
PELMORANT_PIXEL_KERNEL void AlphaRow(const MatteLine& line, std::int32_t width, std::uint8_t* out) {
  std::int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const ByteLanes bytes = __builtin_convertvector(line.Lanes(x), ByteLanes);
    std::memcpy(out + x, &bytes, sizeof bytes);
  }
  for (; x < width; ++x) out[x] = line.At(x);
}

// Stores a block at a 32-byte boundary past the cache where the processor can (in two SSE2
// halves, which every x86-64 processor runs), else plainly.
[[gnu::always_inline]] inline void StreamBlock(WordBlock block, std::uint8_t* at) {
#if defined(__x86_64__)
  typedef long long HalfBlock __attribute__((vector_size(16)));
  const auto halves = reinterpret_cast<HalfBlock*>(&block);
  _mm_stream_si128(reinterpret_cast<__m128i*>(at), halves[0]);
  _mm_stream_si128(reinterpret_cast<__m128i*>(at + 16), halves[1]);
#else
  std::memcpy(at, &block, sizeof block);
#endif
}

// out = picture with each pixel's alpha a multiplied by its byte m from `alpha`: (a m + 127) /
// 255, colours kept. Eight pixels a step, the division a multiplication by 32,897 / 2^23 (exact
// for every a m + 127, which is below 2^16), stored past the cache: the copy is not read again
// soon, and a store that skips the cache spares reading each line before it is written.
template <typename Alpha>
PELMORANT_PIXEL_KERNEL void MultiplyAlpha(const std::uint8_t* __restrict picture, const Alpha alpha, std::size_t pixels,
                                          std::uint8_t* __restrict out) {
  const auto onePixel = [&](std::size_t i) {
    std::uint32_t pixel;
    std::memcpy(&pixel, picture + 4 * i, 4);
    pixel = (pixel & 0x00FFFFFFu) | (((pixel >> 24) * alpha.At(i) + 127) / 255) << 24;
    std::memcpy(out + 4 * i, &pixel, 4);
  };
  std::size_t i = 0;
  // Single pixels up to the first 32-byte boundary of `out`, where the streamed stores must start.
  for (; i < pixels && reinterpret_cast<std::uintptr_t>(out + 4 * i) % sizeof(WordBlock) != 0; ++i) onePixel(i);
  for (; i + 8 <= pixels; i += 8) {
    WordBlock block;
    std::memcpy(&block, picture + 4 * i, sizeof block);
    // x * 65,794 is (x * 32,897 / 2^23, rounded down) * 2^24 plus less than 2^24, below 2^32.
    const WordBlock scaled = (((block >> 24) * alpha.Lanes(i) + 127) * 65794u) & 0xFF000000u;
    StreamBlock((block & 0x00FFFFFFu) | scaled, out + 4 * i);
  }
  for (; i < pixels; ++i) onePixel(i);
#if defined(__x86_64__)
  _mm_sfence();  // the streamed stores seen by all before the copy is handed on
#endif
}

#if PELMORANT_HAS_AVX2_VERSION
// The alpha bytes of pixels x..x + 7 of a matte line, one a 32-bit lane, as MatteLine::At gives
// them: the same float steps, max and min for ToByte's clamp (both keep ToByte's 0 for a NaN) and
// the conversion's own rounding, to nearest with halves to even.
PELMORANT_AVX2_VERSION __m256i MatteLanes(const MatteLine& line, std::size_t x) {
  const __m256 upper = _mm256_loadu_ps(line.Top + x);
  const __m256 lower = _mm256_loadu_ps(line.Bottom + x);
  __m256 v = _mm256_add_ps(upper, _mm256_mul_ps(_mm256_sub_ps(lower, upper), _mm256_set1_ps(line.Weight)));
  v = _mm256_mul_ps(_mm256_sub_ps(v, _mm256_set1_ps(line.Lo)), _mm256_set1_ps(line.Scale));
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  return _mm256_cvtps_epi32(v);
}

// MultiplyAlpha of a matte line, sixteen pixels a step: the pixels' alphas and their matte bytes
// packed into 16-bit lanes, where a m + 127 (below 2^16) fits, and the division by 255 the high
// half of a product by 32,897 shifted right by 7, as MultiplyAlpha's 32-bit one. The stores are
// plain ones: with this row's work between them, streamed stores measured slower.
PELMORANT_AVX2_VERSION void CutoutRow(const std::uint8_t* __restrict picture, const MatteLine& line, std::size_t pixels,
                                      std::uint8_t* __restrict out) {
  const __m256i colours = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i half = _mm256_set1_epi16(127);
  const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(32897));
  const __m256i alphaByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    // The picture asked for 4 KB ahead, beyond where the processor's own fetching keeps up; the
    // address, which may lie past the picture (prefetching never faults), is formed as a number.
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(picture + 4 * i) + 4096), _MM_HINT_T0);
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picture + 4 * i));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picture + 4 * i + 32));
    // Both packs order lanes alike, and the unpacks below undo that order.
    const __m256i alphas = _mm256_packus_epi32(_mm256_srli_epi32(first, 24), _mm256_srli_epi32(second, 24));
    const __m256i matte = _mm256_packus_epi32(MatteLanes(line, i), MatteLanes(line, i + 8));
    const __m256i sums = _mm256_add_epi16(_mm256_mullo_epi16(alphas, matte), half);
    // (sums x 32,897 >> 16) >> 7 << 8: the new alpha in the high byte of each 16-bit lane.
    const __m256i shifted = _mm256_and_si256(_mm256_slli_epi16(_mm256_mulhi_epu16(sums, reciprocal), 1), alphaByte);
    const __m256i low = _mm256_or_si256(_mm256_and_si256(first, colours), _mm256_unpacklo_epi16(zero, shifted));
    const __m256i high = _mm256_or_si256(_mm256_and_si256(second, colours), _mm256_unpackhi_epi16(zero, shifted));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 32), high);
  }
  const MatteLine rest{line.Top + i, line.Bottom + i, line.Weight, line.Lo, line.Scale};
  MultiplyAlpha(picture + 4 * i, rest, pixels - i, out + 4 * i);
}
#endif

PELMORANT_BASELINE_VERSION void CutoutRow(const std::uint8_t* __restrict picture, const MatteLine& line,
                                          std::size_t pixels, std::uint8_t* __restrict out) {
  MultiplyAlpha(picture, line, pixels, out);
}

// The alpha bytes of a width x height picture's rows from the model's raw scores: the logistic
// matte, its lowest and highest, and the matte rows interpolated along the picture's width.
class AlphaRows {
 public:
  AlphaRows(std::span<const float> output, std::int32_t width, std::int32_t height)
      : width_(width), height_(height), matte_(MatteOfThisThread()) {
    if (output.size() != BackgroundMask::kOutputValues) {
      throw ArgumentError("The model output holds " + std::to_string(BackgroundMask::kOutputValues) + " values.",
                          "output");
    }
    ModelCells::CheckSides(width, height);
    matte_.resize(BackgroundMask::kOutputValues);
    // The exponentials first, then the divisions eight at a time (the same steps as Logistic).
    ExpOfNegated(output.data(), matte_.data(), output.size());
    Reciprocals(matte_.data(), matte_.size());
    // The logistic only rises, so the matte's lowest and highest are those of the raw scores.
    const auto [lowest, highest] = LowestAndHighest(output.data(), output.size());
    lo_ = Logistic(lowest);
    range_ = Logistic(highest) - lo_;
    if (!Flat())
      lerped_.emplace(matte_.data(), BackgroundMask::kSide, ModelCells::SampleRow(width, BackgroundMask::kSide));
  }

  // Whether the matte is (nearly) the same everywhere: every alpha is 255 then, and Line is not called.
  bool Flat() const { return range_ < 1e-6f; }

  // Where picture row y's alpha bytes come from; rows are asked for top to bottom.
  MatteLine Line(std::int32_t y) {
    const ModelCells::SamplePoint row = ModelCells::Sample(y, height_, BackgroundMask::kSide);
    const float* top = lerped_->Row(row.Lower, row.Upper);
    const float* bottom = lerped_->Row(row.Upper, row.Lower);
    return MatteLine{top, bottom, row.Weight, lo_, 255.0f / range_};
  }

 private:
  static float Logistic(float v) { return 1.0f / (1.0f + std::exp(-v)); }

  std::int32_t width_, height_;
  std::vector<float>& matte_;
  float lo_ = 0, range_ = 0;
  std::optional<ModelCells::LerpedRows> lerped_;
};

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
  AlphaRows rows(output, width, height);
  std::shared_ptr<PhotoPixels::Bytes> alpha = RecycledBytes::Take(static_cast<std::size_t>(width) * height);
  if (rows.Flat()) {
    std::fill(alpha->begin(), alpha->end(), 255);
    return alpha;
  }
  for (std::int32_t y = 0; y < height; ++y)
    AlphaRow(rows.Line(y), width, alpha->data() + static_cast<std::size_t>(y) * width);
  return alpha;
}

std::shared_ptr<PhotoPixels::Bytes> BackgroundMask::Cutout(std::span<const std::uint8_t> picture, std::int32_t width,
                                                           std::int32_t height, std::span<const float> output) {
  AlphaRows rows(output, width, height);
  ModelCells::CheckPicture(picture, width, height);
  // A flat matte keeps every alpha: (a x 255 + 127) / 255 = a.
  std::shared_ptr<PhotoPixels::Bytes> result = RecycledBytes::Take(picture.size());
  if (rows.Flat()) {
    std::memcpy(result->data(), picture.data(), picture.size());
    return result;
  }
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::int32_t y = 0; y < height; ++y) {
    CutoutRow(picture.data() + y * stride, rows.Line(y), static_cast<std::size_t>(width), result->data() + y * stride);
  }
  return result;
}

std::shared_ptr<PhotoPixels::Bytes> BackgroundMask::ApplyAlpha(std::span<const std::uint8_t> picture,
                                                               std::span<const std::uint8_t> alpha) {
  if (picture.size() != 4 * alpha.size()) throw ArgumentError("The mask needs one value per pixel.", "alpha");
  std::shared_ptr<PhotoPixels::Bytes> result = RecycledBytes::Take(picture.size());
  MultiplyAlpha(picture.data(), GivenAlpha{alpha.data()}, alpha.size(), result->data());
  return result;
}

}  // namespace pelmorant
