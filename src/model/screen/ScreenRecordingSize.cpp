#include "model/screen/ScreenRecordingSize.h"

#include <algorithm>
#include <string>

#include "model/core/Rounding.h"

namespace pelmorant {

namespace {

constexpr double kLargestSide = 4096;

}  // namespace

Result<PixelSize> ScreenRecordingSize::Fit(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) {
    return Result<PixelSize>::Fail("Cannot record a source of size " + std::to_string(width) + "x" +
                                   std::to_string(height) + ".");
  }
  const double scale = std::min({kLargestSide / width, kLargestSide / height, 1.0});
  return Result<PixelSize>::Success(PixelSize{Even(width * scale), Even(height * scale)});
}

std::optional<PixelRect> ScreenRecordingSize::Letterbox(PixelSize source, PixelSize frame) {
  if (source.Width <= 0 || source.Height <= 0) return std::nullopt;
  std::int32_t width = frame.Width;
  std::int32_t height = frame.Height;
  // The aspects are compared exactly; only the drawn side is computed in double precision.
  if (std::int64_t{source.Width} * frame.Height < std::int64_t{source.Height} * frame.Width) {
    width = std::min(Even(static_cast<double>(source.Width) * frame.Height / source.Height), frame.Width);
  } else {
    height = std::min(Even(static_cast<double>(source.Height) * frame.Width / source.Width), frame.Height);
  }
  // 64-bit differences: a frame of a negative side must not overflow here.
  const auto x = static_cast<std::int32_t>((std::int64_t{frame.Width} - width) / 4 * 2);
  const auto y = static_cast<std::int32_t>((std::int64_t{frame.Height} - height) / 4 * 2);
  return PixelRect{x, y, width, height};
}

std::optional<PixelRect> ScreenRecordingSize::Crop(const std::optional<PixelRect>& part, PixelSize size) {
  if (!part) return PixelRect{0, 0, size.Width, size.Height};
  // 64-bit sums, so a part reaching past the 32-bit range clips instead of wrapping.
  const std::int64_t left = std::max(part->X, 0);
  const std::int64_t width = std::min<std::int64_t>(std::int64_t{part->X} + part->Width, size.Width) - left;
  if (width < 2) return std::nullopt;
  const std::int64_t top = std::max(part->Y, 0);
  const std::int64_t height = std::min<std::int64_t>(std::int64_t{part->Y} + part->Height, size.Height) - top;
  if (height < 2) return std::nullopt;
  return PixelRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                   static_cast<std::int32_t>(width & ~std::int64_t{1}), static_cast<std::int32_t>(height & ~std::int64_t{1})};
}

std::int32_t ScreenRecordingSize::Even(double value) {
  const std::int32_t whole = SaturatingCast<std::int32_t>(value) & ~std::int32_t{1};
  return std::max(whole, 2);
}

}  // namespace pelmorant
