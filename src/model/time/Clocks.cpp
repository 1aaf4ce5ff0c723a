#include "model/time/Clocks.h"

#include "model/time/Ticks.h"
#include "platform/core/SystemClocks.h"

namespace pelmorant {

std::int64_t MonotonicTicks() { return MonotonicClockNow().count(); }

std::int64_t UtcNowTicks() { return kUnixEpochUtcTicks + RealtimeClockNow().count(); }

std::int64_t LocalOffsetTicks(std::int64_t utcTicks) {
  return LocalUtcOffsetAt(TickDuration(utcTicks - kUnixEpochUtcTicks)).count();
}

}  // namespace pelmorant
