#include "platform/timing/WaitableTimer.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/core/SystemClocks.h"

namespace pelmorant {
namespace {

TEST(WaitableTimerTest, AWaitLastsAtLeastOneTickAndAtMostOneSecond) {
  constexpr std::int64_t kNow = 123'456'789;
  struct Case {
    std::int64_t duration, deadline;
  };
  const Case cases[] = {
      {0, kNow + 1},
      {-5, kNow + 1},
      {std::numeric_limits<std::int64_t>::min(), kNow + 1},
      {1, kNow + 1},
      {5'000, kNow + 5'000},
      {333'333, kNow + 333'333},
      {10'000'000, kNow + 10'000'000},
      {50'000'000, kNow + 10'000'000},
      {std::numeric_limits<std::int64_t>::max(), kNow + 10'000'000},
  };
  for (const auto& c : cases) EXPECT_EQ(WaitableTimer::DeadlineFor(kNow, c.duration), c.deadline) << c.duration;
}

TEST(WaitableTimerTest, WaitReturnsOnlyOnceItsDeadlineHasPassed) {
  WaitableTimer timer;
  for (const std::int64_t duration : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{5'000}}) {
    const std::int64_t before = MonotonicClockNow().count();
    timer.Wait(duration);
    EXPECT_GE(MonotonicClockNow().count(), WaitableTimer::DeadlineFor(before, duration)) << duration;
  }
}

}  // namespace
}  // namespace pelmorant
