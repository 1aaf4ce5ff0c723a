#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// Between a straight-BGRA picture of any size and the background removal model: a 1024 x 1024
// input of red, green and blue planes, normalised, and a 1024 x 1024 plane of raw scores back,
// which becomes one alpha byte per picture pixel.
class BackgroundMask {
 public:
  static constexpr std::int32_t kSide = 1024;
  static constexpr std::size_t kInputValues = 3 * kSide * kSide;
  static constexpr std::size_t kOutputValues = kSide * kSide;

  // Fills `input` with the picture's mean colours per model cell, stretched so the brightest
  // channel value counts as 1, then normalised per plane. Argument errors for a picture of the
  // wrong size and an input not of kInputValues values ("input"); nothing is written then.
  static void ModelInput(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height,
                         std::span<float> input);

  // One alpha byte per pixel of a width x height picture: the output's logistic values sampled
  // bilinearly and stretched to 0..255; 255 everywhere when they are all (nearly) the same. The
  // array is a recycled one (RecycledBytes), as large pictures come back at the same sizes.
  static std::shared_ptr<PhotoPixels::Bytes> Alpha(std::span<const float> output, std::int32_t width,
                                                   std::int32_t height);

  // A copy of the picture, in a recycled array, in which each pixel's alpha is multiplied by its
  // mask value / 255.
  static std::shared_ptr<PhotoPixels::Bytes> ApplyAlpha(std::span<const std::uint8_t> picture,
                                                        std::span<const std::uint8_t> alpha);

  // ApplyAlpha(picture, Alpha(output, width, height)) in one pass over the picture: each row's
  // alpha is made and applied while the row is in the cache, with no picture-sized alpha array.
  // Argument errors as Alpha's, then for a picture of the wrong size ("picture").
  static std::shared_ptr<PhotoPixels::Bytes> Cutout(std::span<const std::uint8_t> picture, std::int32_t width,
                                                    std::int32_t height, std::span<const float> output);
};

}  // namespace pelmorant
