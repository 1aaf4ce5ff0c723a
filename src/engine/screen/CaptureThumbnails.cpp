/*
 * Reads the current picture of a display or window and shrinks it into a small box for the picker.
 * Take chooses the way of reading, and Shrink checks the pixels, sizes the result with ShrunkSize
 * and resamples into it.
 */
#include "engine/screen/CaptureThumbnails.h"

#include <algorithm>

#include "model/core/Rounding.h"
#include "model/pictures/BgraImage.h"
#include "model/pictures/Resampler.h"
#include "platform/screen/ScreenRead.h"

namespace pelmorant {

std::optional<CaptureThumbnail> CaptureThumbnails::Take(const CaptureCandidate& candidate) {
  const auto& target = candidate.Target;
  const bool display = target.Monitor.has_value();
  auto picture = display ? ScreenRead::Area(target.X, target.Y, target.Width, target.Height)
                         : ScreenRead::Window(candidate.Handle);
  if (!picture) return std::nullopt;
  return Shrink(picture->Bgra, picture->Width, picture->Height);
}

std::pair<std::int32_t, std::int32_t> CaptureThumbnails::ShrunkSize(std::int32_t width, std::int32_t height) {
  // A 1920 x 1080 picture has scale 0.125 and becomes 240 x 135. A 5000 x 10 one has scale 0.048,
  // so its height of 0.48 rounds to 0 and is raised to 1.
  const double scale = std::min({double(kBoxWidth) / width, double(kBoxHeight) / height, 1.0});
  return {std::max(1, RoundHalfEvenToInt(width * scale)), std::max(1, RoundHalfEvenToInt(height * scale))};
}

std::optional<CaptureThumbnail> CaptureThumbnails::Shrink(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                          std::int32_t height) {
  // The sides are checked before ShrunkSize, which divides by them.
  if (width <= 0 || height <= 0 || !BgraImage::Fits(bgra.size(), width, height, width * 4)) return std::nullopt;
  auto [thumbnailWidth, thumbnailHeight] = ShrunkSize(width, height);
  CaptureThumbnail thumbnail{.Bgra = std::vector<std::uint8_t>(std::size_t(thumbnailWidth) * thumbnailHeight * 4),
                             .Width = thumbnailWidth,
                             .Height = thumbnailHeight};
  Resampler resampler(width, height, thumbnailWidth, thumbnailHeight, ResizeFilter::Area, ResizeAlpha::Opaque);
  resampler.Resize(ReadOnlyBgraImage(bgra, width, height, width * 4),
                   BgraImage(thumbnail.Bgra, thumbnailWidth, thumbnailHeight, thumbnailWidth * 4),
                   PixelRect{0, 0, thumbnailWidth, thumbnailHeight});
  return thumbnail;
}

}  // namespace pelmorant
