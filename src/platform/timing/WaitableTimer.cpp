#include "platform/timing/WaitableTimer.h"

#include <algorithm>

#include "platform/core/SystemClocks.h"

namespace pelmorant {

std::int64_t WaitableTimer::DeadlineFor(std::int64_t now, std::int64_t duration) {
  return now + std::clamp<std::int64_t>(duration, 1, kLongestWait);
}

void WaitableTimer::Wait(std::int64_t duration) {
  SleepUntilMonotonic(TickDuration(DeadlineFor(MonotonicClockNow().count(), duration)));
}

}  // namespace pelmorant
