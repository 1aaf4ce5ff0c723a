#include "model/time/DateTimeOffset.h"

#include <cstdlib>

#include <fmt/format.h>

#include "model/text/TextCursor.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

// The last tick of 9999-12-31, the end of the calendar these values cover.
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;
constexpr std::int64_t kMaxOffsetMinutes = 14 * 60;

bool IsLeapYear(std::uint64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint64_t DaysInMonth(std::uint64_t year, std::uint64_t month) {
  static constexpr std::uint64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Ticks of a fraction of a second written with `digits` digits, of which only the first seven count.
std::int64_t FractionTicks(std::uint64_t value, std::size_t digits) {
  for (; digits > 7; --digits) value /= 10;
  for (; digits < 7; ++digits) value *= 10;
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::string FormatIso8601(const DateTimeOffset& value) {
  const CivilTime civil = ToCivil(value.Ticks);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", civil.Year, civil.Month, civil.Day, civil.Hour,
                                 civil.Minute, civil.Second);
  if (std::int64_t fraction = value.Ticks % kTicksPerSecond; fraction != 0) {
    std::string digits = fmt::format("{:07}", fraction);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  const int offset = std::abs(value.OffsetMinutes);
  return text + fmt::format("{}{:02}:{:02}", value.OffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
}

std::optional<DateTimeOffset> ParseIso8601(std::string_view text) {
  TextCursor cursor(text);
  const auto year = cursor.DigitsThen(4, '-');
  const auto month = cursor.DigitsThen(2, '-');
  const auto day = cursor.DigitsThen(2, 'T');
  const auto hour = cursor.DigitsThen(2, ':');
  const auto minute = cursor.DigitsThen(2, ':');
  const auto second = cursor.Digits(2, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  std::int64_t fraction = 0;
  if (cursor.Take('.')) {
    std::size_t digits = 0;
    const auto value = cursor.Digits(1, 16, &digits);
    if (!value) return std::nullopt;
    fraction = FractionTicks(*value, digits);
  }
  std::int64_t offsetMinutes = 0;
  if (!cursor.Take('Z')) {
    const bool negative = cursor.Take('-');
    if (!negative && !cursor.Take('+')) return std::nullopt;
    const auto offsetHours = cursor.DigitsThen(2, ':');
    const auto offsetMinutePart = cursor.Digits(2, 2);
    if (!offsetHours || !offsetMinutePart || *offsetMinutePart > 59) return std::nullopt;
    offsetMinutes = static_cast<std::int64_t>(*offsetHours * 60 + *offsetMinutePart) * (negative ? -1 : 1);
  }
  if (!cursor.AtEnd() || *year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) ||
      *hour > 23 || *minute > 59 || *second > 59 || std::abs(offsetMinutes) > kMaxOffsetMinutes) {
    return std::nullopt;
  }
  const CivilTime civil{static_cast<int>(*year),   static_cast<int>(*month),  static_cast<int>(*day), static_cast<int>(*hour),
                        static_cast<int>(*minute), static_cast<int>(*second), 0};
  const DateTimeOffset value{FromCivil(civil) + fraction, static_cast<std::int32_t>(offsetMinutes)};
  if (value.UtcTicks() < 0 || value.UtcTicks() > kMaxTicks) return std::nullopt;
  return value;
}

}  // namespace pelmorant
