#include "viewmodels/edit/EditClock.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

namespace pelmorant {

std::string EditClock(TimeSpan time) {
  constexpr std::int64_t kTicksPerTenth = 1'000'000;
  const std::int64_t tenths = std::max<std::int64_t>(time.count() / kTicksPerTenth, 0);
  const std::int64_t seconds = tenths / 10;
  const std::int64_t minutes = seconds / 60;
  if (minutes < 60) return fmt::format("{}:{:02}.{}", minutes, seconds % 60, tenths % 10);
  return fmt::format("{}:{:02}:{:02}.{}", minutes / 60, minutes % 60, seconds % 60, tenths % 10);
}

}  // namespace pelmorant
