/*
 * Works out the pixel size of a written picture and its file extension.
 */
#include "model/photo/PhotoOutput.h"

#include <algorithm>

#include "model/photo/PixelBytes.h"

namespace pelmorant {
PixelSize PhotoOutput::SizeFor(const PhotoRect& crop) const {
  const std::int32_t width = PixelCount(crop.Width), height = PixelCount(crop.Height);
  // With MaxWidth 1920, a 3000 x 1500 crop gets scale 0.64 and becomes 1920 x 960; the cap of 1.0
  // leaves narrower crops as they are.
  const double scale =
      ByWidth ? std::min(1.0, std::max(1, MaxWidth) / static_cast<double>(width)) : std::clamp(Percent, 1, 100) / 100.0;
  return {PixelCount(width * scale), PixelCount(height * scale)};
}

std::string_view PhotoOutput::ExtensionOf(PhotoFormat format) {
  switch (format) {
    case PhotoFormat::Jpeg:
      return ".jpg";
    case PhotoFormat::Webp:
      return ".webp";
    default:
      return ".png";
  }
}

}  // namespace pelmorant
