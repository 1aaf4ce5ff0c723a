/*
 * Carries a start and an end as one comparable value. Nothing here enforces that End is not before
 * Start, so code that builds a range keeps that order.
 */
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// A half-open span of timeline time.
struct TimeRange {
  // Both default to zero, an empty range.
  TimeSpan Start{};
  TimeSpan End{};

  static constexpr std::string_view kRecordName = "TimeRange";
  static constexpr std::string_view kMemberNames[] = {"Start", "End"};
  auto Members() const { return std::tie(Start, End); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const TimeRange& a, const TimeRange& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
