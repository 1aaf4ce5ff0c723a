#include "model/time/TimeSpan.h"

#include <limits>

#include <fmt/format.h>

#include "model/text/TextCursor.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::uint64_t kSecond = kTicksPerSecond;
constexpr std::uint64_t kMinute = kTicksPerMinute;
constexpr std::uint64_t kHour = kTicksPerHour;
constexpr std::uint64_t kDay = kTicksPerDay;

// Ten to the power of 7 - digits: scales a fraction of `digits` digits to ticks.
std::uint64_t FractionScale(std::size_t digits) {
  std::uint64_t scale = 1;
  for (std::size_t i = digits; i < 7; ++i) scale *= 10;
  return scale;
}

}  // namespace

std::string FormatTimeSpan(TimeSpan span) {
  const std::int64_t ticks = span.count();
  // The magnitude in unsigned arithmetic, so that the most negative span has one too.
  const std::uint64_t magnitude = ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
  std::string text = ticks < 0 ? "-" : "";
  const std::uint64_t days = magnitude / kDay;
  if (days > 0) text += fmt::format("{}.", days);
  text += fmt::format("{:02}:{:02}:{:02}", magnitude % kDay / kHour, magnitude % kHour / kMinute,
                      magnitude % kMinute / kSecond);
  if (const std::uint64_t fraction = magnitude % kSecond; fraction != 0) text += fmt::format(".{:07}", fraction);
  return text;
}

std::optional<TimeSpan> ParseTimeSpan(std::string_view text) {
  TextCursor cursor(text);
  const bool negative = cursor.Take('-');
  std::size_t firstDigits = 0;
  const auto first = cursor.Digits(1, 8, &firstDigits);
  if (!first) return std::nullopt;
  std::uint64_t days = 0;
  std::optional<std::uint64_t> hours = first;
  if (cursor.Take('.')) {
    days = *first;
    hours = cursor.Digits(2, 2);
  } else if (firstDigits != 2) {
    return std::nullopt;
  }
  if (!hours || !cursor.Take(':')) return std::nullopt;
  const auto minutes = cursor.DigitsThen(2, ':');
  const auto seconds = cursor.Digits(2, 2);
  if (!minutes || !seconds) return std::nullopt;
  std::uint64_t fraction = 0;
  if (cursor.Take('.')) {
    std::size_t digits = 0;
    const auto value = cursor.Digits(1, 7, &digits);
    if (!value) return std::nullopt;
    fraction = *value * FractionScale(digits);
  }
  if (!cursor.AtEnd() || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;

  // At most eight digits of days keep this sum far from overflowing 64 unsigned bits.
  const std::uint64_t magnitude = days * kDay + *hours * kHour + *minutes * kMinute + *seconds * kSecond + fraction;
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  return TimeSpan(negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude));
}

}  // namespace pelmorant
