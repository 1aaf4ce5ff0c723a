#include "model/time/TimeProvider.h"

#include "model/time/Clocks.h"

namespace pelmorant {

DateTimeOffset TimeProvider::LocalAt(std::int64_t utcTicks) {
  const std::int64_t offset = LocalOffsetTicks(utcTicks);
  return DateTimeOffset{utcTicks + offset, static_cast<std::int32_t>(offset / kTicksPerMinute)};
}

std::int64_t SystemTimeProvider::UtcNow() const { return UtcNowTicks(); }

DateTimeOffset SystemTimeProvider::LocalNow() const { return LocalAt(UtcNow()); }

}  // namespace pelmorant
