#pragma once

#include <cstdint>
#include <functional>

#include "model/time/Ticks.h"

namespace pelmorant {

// A monotonic high-resolution counter and its frequency (counts per second). Time-driven code
// takes one so tests can script the time.
struct PerformanceClock {
  std::function<std::int64_t()> Counter;
  std::int64_t Frequency = kTicksPerSecond;

  // The system's monotonic clock, counting 100-ns ticks.
  static PerformanceClock System();

  // A counter reading in 100-ns ticks: counter x 10,000,000 / frequency, with a 128-bit
  // intermediate so large readings do not overflow.
  static std::int64_t ToTicks(std::int64_t counter, std::int64_t frequency);

  // The current reading in 100-ns ticks.
  std::int64_t NowTicks() const { return ToTicks(Counter(), Frequency); }
};

}  // namespace pelmorant
