#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

// The picture of a Markup card: a dark rounded card with its text and a row of buttons, the first
// blue, at a display's scale. Pure; any thread.
class MarkupCardRenderer {
 public:
  // A box in card pixels; right and bottom exclusive.
  struct Box {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const Box&, const Box&) = default;
  };

  struct Picture {
    // Premultiplied BGRA, rows top-down without gaps.
    std::vector<std::uint8_t> Pixels;
    // The buttons' boxes in button order.
    std::vector<Box> Buttons;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
  };

  static constexpr double kWidth = 340;
  static constexpr double kPadding = 14;
  static constexpr double kTextSize = 14;
  static constexpr double kTextGap = 12;
  static constexpr double kButtonWidth = 104;
  static constexpr double kButtonHeight = 32;
  static constexpr double kButtonGap = 8;
  static constexpr double kCardRadius = 8;
  static constexpr double kButtonRadius = 6;
  static constexpr double kMostTextHeight = 4096;

  static Picture Render(std::string_view text, double scale, std::span<const std::string> buttons);

  // Left and top truncated to whole pixels, right and bottom rounded up.
  static Box ToBox(double left, double top, double right, double bottom);
};

}  // namespace pelmorant
