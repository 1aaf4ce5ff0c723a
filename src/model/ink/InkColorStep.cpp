#include "model/ink/InkColorStep.h"

#include <algorithm>
#include <cstdlib>

namespace pelmorant {
namespace {

// One step in `direction`, over taken colours, stopping where it began when it comes back round.
template <typename IsTaken>
InkColor StepOnce(InkColor from, std::int32_t direction, const IsTaken& isTaken) {
  InkColor colour = from;
  do {
    colour = static_cast<InkColor>((static_cast<std::int32_t>(colour) + direction + kInkColorCount) % kInkColorCount);
  } while (colour != from && isTaken(colour));
  return colour;
}

}  // namespace

InkColor StepPast(InkColor colour, std::int32_t steps, std::span<const InkColor> taken) {
  if (steps == 0) return colour;
  const auto isTaken = [&](InkColor c) { return std::find(taken.begin(), taken.end(), c) != taken.end(); };
  const std::int32_t direction = steps < 0 ? -1 : 1;
  colour = StepOnce(colour, direction, isTaken);
  // From a free colour the steps go round the free colours, so the rest only counts modulo them.
  std::int64_t free = 0;
  for (std::int32_t i = 0; i < kInkColorCount; ++i) free += isTaken(static_cast<InkColor>(i)) ? 0 : 1;
  if (free == 0) return colour;
  const std::int64_t rest = (std::llabs(static_cast<std::int64_t>(steps)) - 1) % free;
  for (std::int64_t i = 0; i < rest; ++i) colour = StepOnce(colour, direction, isTaken);
  return colour;
}

}  // namespace pelmorant
