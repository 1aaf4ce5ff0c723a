#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "model/photo/AreaBox.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// The painted mask of the area tool (one byte per picture pixel, non-zero = painted) and the
// way between a picture and the area removal model: a 512 x 512 view of a square box around
// the painted area, with its mask, and the filled-in result written back into painted pixels.
class AreaMask {
 public:
  static constexpr std::int32_t kSide = 512;
  static constexpr std::size_t kMaskValues = kSide * kSide;
  static constexpr std::size_t kImageValues = 3 * kMaskValues;

  // Sets the mask to 255 inside the ellipse of radii (rx, ry) around (cx, cy), pixel centres
  // deciding; true when the ellipse holds at least one pixel.
  static bool Paint(std::span<std::uint8_t> mask, std::int32_t width, std::int32_t height, double cx, double cy,
                    double rx, double ry);

  // The square box around the painted pixels with a margin of half their size (at least 32
  // pixels), cut to the picture's size and pushed inside it; none when nothing is painted.
  static std::optional<AreaBox> Box(std::span<const std::uint8_t> mask, std::int32_t width, std::int32_t height);

  // Fills the image tensor with the box's mean colours per model cell (0 to 1, red plane first)
  // and the mask tensor with 1 for cells holding a painted pixel, else 0.
  static void ModelInput(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height,
                         std::span<const std::uint8_t> mask, const AreaBox& box, std::span<float> image,
                         std::span<float> maskInput);

  // A copy of the picture, in a recycled array (RecycledBytes), in which every painted pixel inside
  // the box takes the model's colour there; alpha and all other pixels are unchanged.
  static std::shared_ptr<PhotoPixels::Bytes> WriteBack(std::span<const std::uint8_t> picture, std::int32_t width,
                                                       std::int32_t height, std::span<const std::uint8_t> mask,
                                                       const AreaBox& box, std::span<const float> output);
};

}  // namespace pelmorant
