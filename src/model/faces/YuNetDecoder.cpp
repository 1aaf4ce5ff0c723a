#include "model/faces/YuNetDecoder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/faces/DetectorStrides.h"

namespace pelmorant {
namespace {

std::int32_t CheckedYuNetInputSize(std::int32_t inputSize) {
  if (inputSize < 32) throw ArgumentOutOfRangeError("inputSize");
  if (inputSize % 32 != 0) throw ArgumentOutOfRangeError("inputSize", "YuNet needs a multiple of 32.");
  return inputSize;
}

}  // namespace

YuNetDecoder::YuNetDecoder(std::int32_t inputSize, float scoreThreshold, float overlapThreshold)
    : inputSize_(CheckedYuNetInputSize(inputSize)),
      scoreThreshold_(scoreThreshold),
      overlapThreshold_(overlapThreshold),
      candidates_(DetectorStrides::Capacity(inputSize, 1)) {}

std::int32_t YuNetDecoder::Cells(std::int32_t stride) const { return DetectorStrides::Cells(inputSize_, stride); }

void YuNetDecoder::Collect(std::int32_t stride, std::span<const float> cls, std::span<const float> obj,
                           std::span<const float> bbox, std::span<const float> kps) {
  const auto n = static_cast<std::size_t>(Cells(stride));
  if (cls.size() != n || obj.size() != n || bbox.size() != 4 * n || kps.size() != 10 * n) {
    throw ArgumentError("Stride " + std::to_string(stride) + " needs " + std::to_string(n) + " cls and obj, " +
                        std::to_string(4 * n) + " bbox and " + std::to_string(10 * n) + " kps values.");
  }
  const std::int32_t perRow = inputSize_ / stride;
  const double s = stride;
  for (std::size_t c = 0; c < n; ++c) {
    // clamp keeps a NaN, so a NaN score is never taken.
    const float score = std::sqrt(std::clamp(cls[c], 0.0f, 1.0f) * std::clamp(obj[c], 0.0f, 1.0f));
    if (!(score > scoreThreshold_)) continue;
    const double column = static_cast<double>(c % static_cast<std::size_t>(perRow));
    const double row = static_cast<double>(c / static_cast<std::size_t>(perRow));
    const double cx = (bbox[4 * c] + column) * s, cy = (bbox[4 * c + 1] + row) * s;
    const double width = std::exp(static_cast<double>(bbox[4 * c + 2])) * s;
    const double height = std::exp(static_cast<double>(bbox[4 * c + 3])) * s;
    const auto landmarks = candidates_.Add(score, cx - width / 2, cy - height / 2, width, height);
    for (std::size_t k = 0; k < 5; ++k) {
      landmarks[2 * k] = (kps[10 * c + 2 * k] + column) * s;
      landmarks[2 * k + 1] = (kps[10 * c + 2 * k + 1] + row) * s;
    }
  }
}

}  // namespace pelmorant
