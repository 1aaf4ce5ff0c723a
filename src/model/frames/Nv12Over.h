#pragma once

#include <cstdint>

#include "model/frames/Nv12Image.h"
#include "model/frames/Nv12View.h"

namespace pelmorant::Nv12Over {

// Blends the top-left `width` x `height` pixels of `picture` (either may be odd; the picture's
// even size holds them) over `target` with their top-left corner at x, y, which may be odd or
// put part of the picture outside. `weight` is the picture's share in 256ths. A chroma block that
// the picture covers in part takes that part of the weight; pixels outside are untouched.
void Blend(const Nv12View& picture, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y, int weight,
           Nv12Image& target);

}  // namespace pelmorant::Nv12Over
