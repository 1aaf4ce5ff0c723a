/*
 * Computes the picker window's rectangle from the work area and the screen scale, with no state.
 */
#include "viewmodels/screen/CapturePickerPlacement.h"

#include <algorithm>
#include <cstdint>

namespace pelmorant {

PixelRect CapturePickerPlacement::Place(const PixelRect& workArea, double scale) {
  if (scale <= 0) scale = 1;
  // At scale 1.5 in a 1920 x 1040 work area: 1350 x 960, offset 285 and 40.
  const std::int32_t width = std::min(workArea.Width, static_cast<std::int32_t>(900 * scale));
  const std::int32_t height = std::min(workArea.Height, static_cast<std::int32_t>(640 * scale));
  return PixelRect{workArea.X + (workArea.Width - width) / 2, workArea.Y + (workArea.Height - height) / 2, width,
                   height};
}

}  // namespace pelmorant
