#pragma once

#include <chrono>
#include <cstdint>

#include "platform/core/SystemClocks.h"

namespace pelmorant {

// Short waits on the monotonic clock's high-resolution timer for frame pacing. Each pacing
// thread owns one. A wait sleeps until an absolute deadline, so an interrupted sleep resumes
// without drifting, and it never spins.
class WaitableTimer {
 public:
  // Blocks the calling thread for `duration` 100-ns ticks: at least one tick (also for zero or a
  // negative duration) and at most one second, whatever the duration. Never fails.
  void Wait(std::int64_t duration);

  // The monotonic time at which a wait of `duration` begun at `now` ends.
  static std::int64_t DeadlineFor(std::int64_t now, std::int64_t duration);

  // The longest single wait: one second.
  static constexpr std::int64_t kLongestWait = TickDuration(std::chrono::seconds(1)).count();
};

}  // namespace pelmorant
