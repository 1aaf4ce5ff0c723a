#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "model/core/PixelRect.h"

namespace pelmorant {

// One screen as the window system describes it, in logical pixels: its whole area and the part
// that windows may cover (without panels and docks).
struct RewriteScreen {
  PixelRect Geometry;
  PixelRect Available;
};

// Where the rewrite window goes, in logical pixels: `width` by `height`, each side at most the
// usable area of its screen, centred on that area. Its screen holds the centre of `source` (the
// window the text came from), else is the nearest to that centre; without a source it is the
// screen under `pointer`, else the nearest to it. Without screens: at 0, 0.
PixelRect PlaceRewriteWindow(std::span<const RewriteScreen> screens, const std::optional<PixelRect>& source,
                             std::int32_t pointerX, std::int32_t pointerY, std::int32_t width, std::int32_t height);

}  // namespace pelmorant
