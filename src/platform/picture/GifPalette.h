#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <span>

namespace pelmorant {

// Turns a GIF frame's colour indices into straight BGRA: the transparent index has alpha 0,
// every other pixel alpha 255; an index past the colour table shows black, as browsers draw it.
inline void GifIndicesToBgra(std::span<const GifByteType> indices, const ColorMapObject* colours, int transparent,
                             std::uint8_t* out) {
  for (const GifByteType entry : indices) {
    if (entry == transparent) {
      out[0] = out[1] = out[2] = out[3] = 0;
    } else if (colours != nullptr && entry < colours->ColorCount) {
      const GifColorType& c = colours->Colors[entry];
      out[0] = c.Blue;
      out[1] = c.Green;
      out[2] = c.Red;
      out[3] = 255;
    } else {
      out[0] = out[1] = out[2] = 0;
      out[3] = 255;
    }
    out += 4;
  }
}

}  // namespace pelmorant
