#pragma once

#include <span>
#include <vector>

#include "model/edit/TimeRange.h"

namespace pelmorant::Timeline {

// The ranges merged: empty ones dropped, sorted by start, overlapping and touching ones joined.
std::vector<TimeRange> Union(std::span<const TimeRange> ranges);

// What the ranges cover and the cuts do not.
std::vector<TimeRange> Subtract(std::span<const TimeRange> ranges, std::span<const TimeRange> cuts);

}  // namespace pelmorant::Timeline
