#pragma once

#include <cstdint>

#include "model/time/DateTimeOffset.h"

namespace pelmorant {

// Where a component reads "now" of the wall clock: the system's in the program, a clock the
// test moves in tests.
class TimeProvider {
 public:
  virtual ~TimeProvider() = default;
  // UTC ticks since 0001-01-01.
  virtual std::int64_t UtcNow() const = 0;
  // The local date and time with the local offset.
  virtual DateTimeOffset LocalNow() const = 0;

  // The local time of a UTC instant.
  static DateTimeOffset LocalAt(std::int64_t utcTicks);
};

// The system's clock.
class SystemTimeProvider final : public TimeProvider {
 public:
  std::int64_t UtcNow() const override;
  DateTimeOffset LocalNow() const override;
};

}  // namespace pelmorant
