#pragma once

#include <cstdint>

#include "model/time/Ticks.h"

namespace pelmorant::testing {

// Milliseconds in ticks, for times written the way people read them.
constexpr std::int64_t Ms(std::int64_t ms) { return ms * kTicksPerMillisecond; }

}  // namespace pelmorant::testing
