#pragma once

#include <limits>
#include <optional>

#include "model/time/TimeSpan.h"

namespace pelmorant {

// a + b, or none when the sum does not fit in 64 bits of ticks.
inline std::optional<TimeSpan> CheckedTimeSum(TimeSpan a, TimeSpan b) {
  TimeSpan::rep sum = 0;
  if (__builtin_add_overflow(a.count(), b.count(), &sum)) return std::nullopt;
  return TimeSpan(sum);
}

// a + b, held at the largest or the smallest time when the sum does not fit in 64 bits (a plain
// signed sum that overflows is undefined behaviour).
inline TimeSpan SaturatingTimeSum(TimeSpan a, TimeSpan b) {
  if (const auto sum = CheckedTimeSum(a, b)) return *sum;
  return b.count() > 0 ? TimeSpan::max() : TimeSpan::min();
}

// a - b, held at the largest or the smallest time when it does not fit in 64 bits.
inline TimeSpan SaturatingTimeDifference(TimeSpan a, TimeSpan b) {
  TimeSpan::rep difference = 0;
  if (!__builtin_sub_overflow(a.count(), b.count(), &difference)) return TimeSpan(difference);
  return b.count() < 0 ? TimeSpan::max() : TimeSpan::min();
}

}  // namespace pelmorant
