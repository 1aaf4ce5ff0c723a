#pragma once

#include <atomic>
#include <cstdint>

#include "model/time/Ticks.h"
#include "model/time/TimeProvider.h"

namespace pelmorant::testing {

// A wall clock that stands still until the test moves it (also backwards); its local time is
// UTC plus a fixed offset.
class ManualTimeProvider final : public TimeProvider {
 public:
  // Some day in 2026, in UTC ticks since the year 1.
  static constexpr std::int64_t kStart = 639'000'000'000'000'000;

  void Advance(std::int64_t ticks) { now_.fetch_add(ticks); }
  std::int64_t UtcNow() const override { return now_.load(); }
  DateTimeOffset LocalNow() const override { return DateTimeOffset{UtcNow() + kTicksPerHour, 60}; }

 private:
  std::atomic<std::int64_t> now_{kStart};
};

}  // namespace pelmorant::testing
