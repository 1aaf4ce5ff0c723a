#include <algorithm>
#include <string>

#include "model/background/BackgroundCompositor.h"
#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/frames/BilinearRow.h"
#include "model/frames/Nv12Blend.h"

namespace pelmorant {

BackgroundCompositor::Upscaler::Upscaler(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t channels,
                                         std::int32_t destinationWidth, std::int32_t destinationHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      channels_(channels),
      rowBytes_(channels * destinationWidth),
      destinationHeight_(destinationHeight),
      columns_(Build(destinationWidth, sourceWidth)),
      rows_(Build(destinationHeight, sourceHeight)),
      horizontal_(rowBytes_),
      rowBuffer_(static_cast<std::size_t>(sourceHeight) * static_cast<std::size_t>(rowBytes_)) {
  if (channels != 1 && channels != 2) throw ArgumentOutOfRangeError("channels");
  horizontal_.Prepare(columns_.Left.data(), columns_.Right.data(), columns_.Weight.data(), destinationWidth, channels,
                      sourceWidth * channels);
}

BackgroundCompositor::Upscaler::Taps BackgroundCompositor::Upscaler::Build(std::int32_t destinationCount,
                                                                           std::int32_t sourceCount) {
  if (destinationCount < 1) throw ArgumentOutOfRangeError("destinationCount");
  if (sourceCount < 1) throw ArgumentOutOfRangeError("sourceCount");
  Taps taps;
  for (std::int32_t i = 0; i < destinationCount; ++i) {
    const double p = std::clamp((i + 0.5) * sourceCount / destinationCount - 0.5, 0.0, sourceCount - 1.0);
    const int left = static_cast<int>(p);
    taps.Left.push_back(left);
    taps.Right.push_back(std::min(left + 1, sourceCount - 1));
    taps.Weight.push_back(RoundHalfEvenToInt((p - left) * 256));
  }
  return taps;
}

void BackgroundCompositor::Upscaler::Scale(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  const auto rowBytes = static_cast<std::size_t>(rowBytes_);
  if (destination.size() < rowBytes * static_cast<std::size_t>(destinationHeight_)) {
    throw ArgumentError("The destination is too small for the enlarged plane.", "destination");
  }
  Enlarge(source);
  for (std::int32_t i = 0; i < destinationHeight_; ++i) {
    Row(i, destination.subspan(rowBytes * static_cast<std::size_t>(i), rowBytes));
  }
}

void BackgroundCompositor::Upscaler::Enlarge(std::span<const std::uint8_t> source) {
  const std::size_t sourceRowBytes = static_cast<std::size_t>(sourceWidth_) * static_cast<std::size_t>(channels_);
  if (source.size() < sourceRowBytes * static_cast<std::size_t>(sourceHeight_)) {
    throw ArgumentError(
        "The source must hold a " + std::to_string(sourceWidth_) + "x" + std::to_string(sourceHeight_) + " plane.",
        "source");
  }
  for (std::int32_t y = 0; y < sourceHeight_; ++y) {
    horizontal_.Interpolate(source.data() + sourceRowBytes * static_cast<std::size_t>(y),
                            rowBuffer_.data() + static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(y));
  }
}

BackgroundCompositor::Upscaler::SourceRows BackgroundCompositor::Upscaler::RowsOf(std::int32_t y) const {
  const auto at = static_cast<std::size_t>(y);
  const auto bufferRow = [&](int index) {
    return rowBuffer_.data() + static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(index);
  };
  return {bufferRow(rows_.Left.at(at)), bufferRow(rows_.Right.at(at)), rows_.Weight.at(at)};
}

void BackgroundCompositor::Upscaler::Row(std::int32_t y, std::span<std::uint8_t> row) const {
  const auto rowBytes = static_cast<std::size_t>(rowBytes_);
  const SourceRows rows = RowsOf(y);
  Nv12Blend::Blend(std::span(rows.Upper, rowBytes), std::span(rows.Lower, rowBytes), rows.Weight, row);
}

}  // namespace pelmorant
