#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmorant {

// The sharing badge's picture: premultiplied BGRA, rows without gaps.
struct BubbleBadgePicture {
  std::vector<std::uint8_t> Pixels;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// Draws the sharing badge: the text in white in the UI font at 13 pixels x `scale` on a dark
// translucent pill, padded 10 x `scale` across and 4 x `scale` down.
namespace BubbleBadgeRenderer {
BubbleBadgePicture Render(const std::string& text, double scale);
}

}  // namespace pelmorant
