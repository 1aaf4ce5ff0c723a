#pragma once

#include <cstdint>
#include <span>

#include "model/faces/Affine2x3.h"
#include "model/frames/Nv12View.h"

namespace pelmorant::PersonaTensor {

// Fills the first 3 x size^2 floats of `tensor` with the size x size crop of `frame` that the
// crop matrix describes: planar red, green, blue, each value 0..1.
void FromNv12Crop(const Nv12View& frame, const Affine2x3& crop, std::int32_t size, std::span<float> tensor);

}  // namespace pelmorant::PersonaTensor
