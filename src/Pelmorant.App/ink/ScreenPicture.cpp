/*
 * Has the display copy an area of the screen into a recycled array, which is dropped again when
 * the grab is refused.
 */
#include "Pelmorant.App/ink/ScreenPicture.h"

#include <algorithm>

#include "model/photo/RecycledBytes.h"

namespace pelmorant {

std::shared_ptr<std::vector<std::uint8_t>> GrabScreenPicture(LayeredDisplay& display, const ScreenArea& area,
                                                             std::string& refusal) {
  // Negative sides count as 0. Each side is widened before multiplying: 3840 x 2160 x 4 gives
  // 33177600 bytes.
  std::shared_ptr<std::vector<std::uint8_t>> pixels =
      RecycledBytes::Take(std::size_t(std::max(area.Width, 0)) * std::size_t(std::max(area.Height, 0)) * 4);
  if (!display.GrabScreen(area, *pixels, refusal)) return nullptr;
  return pixels;
}

}  // namespace pelmorant
