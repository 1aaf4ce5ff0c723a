#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/core/SystemClocks.h"

namespace pelmorant {

// Durations and timestamps are 100-nanosecond ticks (TickDuration). UTC ticks count from
// 0001-01-01T00:00:00Z; monotonic ticks count from an arbitrary start (see Clocks.h).
inline constexpr std::int64_t kTicksPerMillisecond = TickDuration(std::chrono::milliseconds(1)).count();
inline constexpr std::int64_t kTicksPerSecond = TickDuration(std::chrono::seconds(1)).count();
inline constexpr std::int64_t kTicksPerMinute = TickDuration(std::chrono::minutes(1)).count();
inline constexpr std::int64_t kTicksPerHour = TickDuration(std::chrono::hours(1)).count();
inline constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
// UTC ticks at 1970-01-01T00:00:00Z.
inline constexpr std::int64_t kUnixEpochUtcTicks = 621'355'968'000'000'000;

// UTC ticks from Unix time (seconds and nanoseconds since 1970) and back (nanoseconds cut to
// whole ticks; negative values floor, so a tick always maps to one pair).
std::int64_t UtcTicksFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
void UtcTicksToUnix(std::int64_t utcTicks, std::int64_t& seconds, std::int64_t& nanoseconds);

struct CivilTime {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};

// Calendar fields of a tick count since 0001-01-01 (proleptic Gregorian), and back.
CivilTime ToCivil(std::int64_t ticks);
std::int64_t FromCivil(const CivilTime& civil);

// "yyyy-MM-dd HH:mm:ss.fff", the log's form of a time.
std::string FormatLogTime(std::int64_t ticks);

}  // namespace pelmorant
