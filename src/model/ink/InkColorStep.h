#pragma once

#include <cstdint>
#include <span>

#include "model/ink/InkColor.h"

namespace pelmorant {

// `colour` moved by |steps| single steps (forward for positive steps) through the palette with
// wrap-around, passing over the `taken` colours; a step that comes back round to where it began
// stays there.
InkColor StepPast(InkColor colour, std::int32_t steps, std::span<const InkColor> taken);

}  // namespace pelmorant
