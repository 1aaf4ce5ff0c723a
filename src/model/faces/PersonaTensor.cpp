#include "model/faces/PersonaTensor.h"

#include <string>

#include "model/core/ArgumentError.h"
#include "model/faces/Nv12Crop.h"

namespace pelmorant::PersonaTensor {

void FromNv12Crop(const Nv12View& frame, const Affine2x3& crop, std::int32_t size, std::span<float> tensor) {
  if (size < 1) throw ArgumentOutOfRangeError("size");
  const std::size_t needed = 3 * static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  if (tensor.size() < needed) throw ArgumentError("Tensor needs " + std::to_string(needed) + " floats.", "tensor");
  Nv12Crop::ToRgbPlanes(frame, crop.Invert(), size, tensor);
}

}  // namespace pelmorant::PersonaTensor
