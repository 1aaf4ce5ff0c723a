/*
 * Adds wheel deltas up into whole steps, carrying the leftover between calls for as long as the
 * same wheel stays held.
 */
#include "model/ink/InkWheel.h"

namespace pelmorant {

std::optional<InkWheelTurn> InkWheelCounter::Turn(std::int32_t modifiers, std::int32_t colourModifiers,
                                                  std::int32_t sizeModifiers, std::int32_t delta) {
  const bool colour = modifiers != 0 && modifiers == colourModifiers;
  const bool active = colour || (modifiers != 0 && modifiers == sizeModifiers);
  const InkWheel wheel = colour ? InkWheel::Colour : InkWheel::Size;
  if (active != active_ || wheel != wheel_) remainder_ = 0;
  active_ = active;
  wheel_ = wheel;
  if (!active) return std::nullopt;
  // Summed in 64 bits, since a carried remainder plus a delta near the 32-bit limit would
  // overflow.
  const std::int64_t total = std::int64_t{remainder_} + delta;
  // Division truncates toward zero, so the rest keeps the total's sign.
  remainder_ = static_cast<std::int32_t>(total % kNotch);
  // A carried 80 plus a delta of 100 makes 180: one step, with 60 kept.
  return InkWheelTurn{wheel, static_cast<std::int32_t>(total / kNotch)};
}

}  // namespace pelmorant
