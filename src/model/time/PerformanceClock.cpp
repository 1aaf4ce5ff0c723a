#include "model/time/PerformanceClock.h"

#include "model/core/ArgumentError.h"
#include "model/core/Int128.h"
#include "model/time/Clocks.h"

namespace pelmorant {

PerformanceClock PerformanceClock::System() { return PerformanceClock{&MonotonicTicks, kTicksPerSecond}; }

std::int64_t PerformanceClock::ToTicks(std::int64_t counter, std::int64_t frequency) {
  if (frequency <= 0) throw ArgumentOutOfRangeError("frequency");
  return static_cast<std::int64_t>(static_cast<Int128>(counter) * kTicksPerSecond / frequency);
}

}  // namespace pelmorant
