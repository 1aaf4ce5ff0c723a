#include "engine/faces/PersonaImageFile.h"

#include <algorithm>

#include "model/persona/ExifOrientation.h"
#include "model/persona/PersonaPhotoRules.h"
#include "model/pictures/Resampler.h"
#include "platform/picture/PictureCodec.h"

namespace pelmorant::PersonaImageFile {

DecodedImage Decode(const std::filesystem::path& path, std::int32_t maxSide) {
  StillPicture still = PictureCodec::DecodeStill(path, kPixelLimit, maxSide);
  const auto [width, height] = PersonaPhotoRules::FitWithin(still.FullWidth, still.FullHeight, maxSide);
  DecodedImage image{{}, width, height, still.Orientation};
  if (width == still.Width && height == still.Height) {
    image.Pixels = std::move(still.Bgra);
    return image;
  }
  image.Pixels.resize(std::size_t(width) * std::size_t(height) * 4);
  Resampler resampler(still.Width, still.Height, width, height, ResizeFilter::Area, ResizeAlpha::Filtered);
  resampler.Resize(ReadOnlyBgraImage(still.Bgra, still.Width, still.Height, still.Width * 4),
                   BgraImage(image.Pixels, width, height, width * 4), PixelRect{0, 0, width, height});
  return image;
}

DecodedPhoto DecodePhoto(const std::filesystem::path& path) {
  DecodedImage image = Decode(path, kMaxPhotoSide);
  for (std::size_t alpha = 3; alpha < image.Pixels.size(); alpha += 4) image.Pixels[alpha] = 255;
  if (image.Orientation < 2 || image.Orientation > 8) return {std::move(image.Pixels), image.Width, image.Height};
  const auto [width, height] = ExifOrientation::DisplaySize(image.Width, image.Height, image.Orientation);
  DecodedPhoto upright{std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4), width, height};
  ExifOrientation::Apply(ReadOnlyBgraImage(image.Pixels, image.Width, image.Height, image.Width * 4),
                         image.Orientation, BgraImage(upright.Pixels, width, height, width * 4));
  return upright;
}

}  // namespace pelmorant::PersonaImageFile
