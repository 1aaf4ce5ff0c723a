#include "model/faces/ScrfdDecoder.h"

#include <string>

#include "model/core/ArgumentError.h"
#include "model/faces/DetectorStrides.h"

namespace pelmorant {
namespace {

std::int32_t CheckedScrfdInputSize(std::int32_t inputSize) {
  if (inputSize < 32) throw ArgumentOutOfRangeError("inputSize");
  return inputSize;
}

}  // namespace

ScrfdDecoder::ScrfdDecoder(std::int32_t inputSize, float scoreThreshold, float overlapThreshold)
    : inputSize_(CheckedScrfdInputSize(inputSize)),
      scoreThreshold_(scoreThreshold),
      overlapThreshold_(overlapThreshold),
      candidates_(DetectorStrides::Capacity(inputSize, 2)) {}

std::int32_t ScrfdDecoder::AnchorCount(std::int32_t stride) const {
  return DetectorStrides::Cells(inputSize_, stride) * 2;
}

void ScrfdDecoder::Collect(std::int32_t stride, std::span<const float> scores, std::span<const float> boxes,
                           std::span<const float> points) {
  const std::int32_t count = AnchorCount(stride);
  const auto n = static_cast<std::size_t>(count);
  if (scores.size() != n || boxes.size() != 4 * n || points.size() != 10 * n) {
    throw ArgumentError("Stride " + std::to_string(stride) + " needs " + std::to_string(n) + " scores, " +
                        std::to_string(4 * n) + " box and " + std::to_string(10 * n) + " point values.");
  }
  const std::int32_t perRow = inputSize_ / stride;
  const double s = stride;
  for (std::size_t a = 0; a < n; ++a) {
    const float score = scores[a];
    if (!(score >= scoreThreshold_)) continue;
    const auto cell = static_cast<std::int32_t>(a / 2);
    const double ax = (cell % perRow) * s, ay = (cell / perRow) * s;
    const double x1 = ax - s * boxes[4 * a], y1 = ay - s * boxes[4 * a + 1];
    const double x2 = ax + s * boxes[4 * a + 2], y2 = ay + s * boxes[4 * a + 3];
    const auto landmarks = candidates_.Add(score, x1, y1, x2 - x1, y2 - y1);
    for (std::size_t k = 0; k < 5; ++k) {
      landmarks[2 * k] = s * points[10 * a + 2 * k] + ax;
      landmarks[2 * k + 1] = s * points[10 * a + 2 * k + 1] + ay;
    }
  }
}

}  // namespace pelmorant
