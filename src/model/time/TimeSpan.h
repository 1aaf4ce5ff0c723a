#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/SystemClocks.h"

namespace pelmorant {

// A span of time (a duration, a position on a timeline) in 100-nanosecond ticks.
using TimeSpan = TickDuration;

// The invariant constant form: an optional "-", the days and "." when there are any, hh:mm:ss,
// then "." and seven digits only when the fraction of a second is not zero
// (4.5 s is "00:00:04.5000000", 90 s is "00:01:30", 1 day and 2 hours is "1.02:00:00").
std::string FormatTimeSpan(TimeSpan span);

// Reads the same form (the fraction may have one to seven digits); none when the text is not
// in that form or out of range.
std::optional<TimeSpan> ParseTimeSpan(std::string_view text);

}  // namespace pelmorant
