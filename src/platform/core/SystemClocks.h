#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace pelmorant {

// The unit of every time value in Pelmorant: 100-nanosecond ticks. `TimeSpan` is this type and
// the tick counts of model/time count it; the system's clocks below read in it.
using TickDuration = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// CLOCK_MONOTONIC: the time since an arbitrary start, never going back.
TickDuration MonotonicClockNow();

// CLOCK_REALTIME: the time since 1970-01-01T00:00:00Z.
TickDuration RealtimeClockNow();

// The local time zone's offset from UTC at the instant `sinceUnixEpoch` (whole seconds of it).
TickDuration LocalUtcOffsetAt(TickDuration sinceUnixEpoch);

// Sleeps until CLOCK_MONOTONIC reads `deadline`; a signal does not end the sleep early.
void SleepUntilMonotonic(TickDuration deadline);

}  // namespace pelmorant
