#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/time/Ticks.h"

namespace pelmorant {

// A date and time of day together with its offset from UTC. Two values are equal when they
// name the same instant, whatever their offsets.
struct DateTimeOffset {
  // The date and time as read on the clock of that offset, in ticks since 0001-01-01T00:00:00.
  std::int64_t Ticks = 0;
  std::int32_t OffsetMinutes = 0;

  std::int64_t UtcTicks() const { return Ticks - std::int64_t{OffsetMinutes} * kTicksPerMinute; }

  friend bool operator==(const DateTimeOffset& a, const DateTimeOffset& b) { return a.UtcTicks() == b.UtcTicks(); }
};

// ISO 8601 extended form with the offset; the fraction of a second without trailing zeros and
// left out when zero: "2025-06-01T14:03:22.5+02:00", "2025-06-01T14:03:22+00:00".
std::string FormatIso8601(const DateTimeOffset& value);

// Reads "yyyy-MM-ddTHH:mm:ss", an optional fraction of a second (digits past the seventh are
// dropped) and the offset as "Z" or "+hh:mm"/"-hh:mm" (at most 14 hours); none when the text is
// not in that form or names no valid time.
std::optional<DateTimeOffset> ParseIso8601(std::string_view text);

}  // namespace pelmorant
