#pragma once

#include <cstdint>

#include "model/ink/InkColor.h"

namespace pelmorant {

// The Screen Ink model (its colour table so far).
class ScreenInk {
 public:
  // The colour of `color` as 32-bit ARGB; a value outside the palette gives Red's colour. Every
  // drawing of ink (Screen Ink, the guests' marks, the Markup colours on the wire, strokes on the
  // camera picture) takes its colour from here.
  static constexpr std::uint32_t Argb(InkColor color) {
    const auto index = static_cast<std::int32_t>(color);
    return index >= 0 && index < kInkColorCount ? kInkColorArgb[index] : kInkColorArgb[0];
  }
};

}  // namespace pelmorant
