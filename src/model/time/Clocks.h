#pragma once

#include <cstdint>

namespace pelmorant {

// Monotonic ticks (100 ns) from CLOCK_MONOTONIC: for animation, pacing and timeouts.
std::int64_t MonotonicTicks();

// The current UTC time in ticks since 0001-01-01 (CLOCK_REALTIME).
std::int64_t UtcNowTicks();

// The local time zone's offset from UTC at the given UTC instant, in ticks.
std::int64_t LocalOffsetTicks(std::int64_t utcTicks);

}  // namespace pelmorant
