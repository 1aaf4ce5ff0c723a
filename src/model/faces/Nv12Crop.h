#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/faces/Affine2x3.h"
#include "model/frames/Nv12View.h"

namespace pelmorant::Nv12Crop {

// Red, green and blue of one crop pixel, 0..255 before the division into the tensor.
using Rgb = std::array<std::uint8_t, 3>;

// Samples camera point (sx, sy) bilinearly from its four neighbours, each converted from NV12
// to RGB on its own; neighbours outside the picture are black, and so is a point more than one
// pixel outside.
Rgb One(const Nv12View& frame, double sx, double sy);

// Fills planes red, green, blue (each size x size, values 0..1) of `tensor`: crop pixel
// (column c, row r) samples the camera point inverse x (c, r). The caller checks the sizes.
void ToRgbPlanes(const Nv12View& frame, const Affine2x3& inverse, std::int32_t size, std::span<float> tensor);

}  // namespace pelmorant::Nv12Crop
