#pragma once

#include <cstdint>
#include <optional>

namespace pelmorant {

// Which wheel hotkey the mouse wheel turned: the pen's colour or its size.
enum class InkWheel : std::int32_t { Colour = 0, Size = 1 };

// One wheel notch's turn as steps: how far the wheel went with a wheel hotkey's modifiers held.
struct InkWheelTurn {
  InkWheel Wheel = InkWheel::Colour;
  std::int32_t Steps = 0;
};

// Turns the wheel's deltas into steps of the wheel hotkey whose modifiers are held (Alt 1,
// Ctrl 2, Shift 4): 120 a step, the rest kept for the next delta of the same wheel and dropped
// whenever the held wheel changes. On one window's thread.
class InkWheelCounter {
 public:
  // The wheel and its whole steps (possibly 0) when `modifiers` are not 0 and equal the colour
  // wheel's (which wins a tie) or the size wheel's; none otherwise.
  std::optional<InkWheelTurn> Turn(std::int32_t modifiers, std::int32_t colourModifiers, std::int32_t sizeModifiers,
                                   std::int32_t delta);

  static constexpr std::int32_t kNotch = 120;

 private:
  std::int32_t remainder_ = 0;
  bool active_ = false;
  InkWheel wheel_ = InkWheel::Colour;
};

}  // namespace pelmorant
