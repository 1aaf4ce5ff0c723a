#include "model/time/Ticks.h"

#include <fmt/format.h>

namespace pelmorant {
namespace {

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 from a civil date, and back (Howard Hinnant's algorithms).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// A constant, so that other files' globals made from dates see it set.
constexpr std::int64_t kUnixEpochDays = -DaysFromCivil(1, 1, 1);  // days from 0001-01-01 to 1970-01-01

}  // namespace

std::int64_t UtcTicksFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  const auto sinceEpoch = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
  return kUnixEpochUtcTicks + std::chrono::floor<TickDuration>(sinceEpoch).count();
}

void UtcTicksToUnix(std::int64_t utcTicks, std::int64_t& seconds, std::int64_t& nanoseconds) {
  const TickDuration sinceEpoch(utcTicks - kUnixEpochUtcTicks);
  const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  seconds = wholeSeconds.count();
  nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - wholeSeconds).count();
}

CivilTime ToCivil(std::int64_t ticks) {
  const std::int64_t days = FloorDiv(ticks, kTicksPerDay);
  std::int64_t rest = ticks - days * kTicksPerDay;
  CivilTime c{};
  CivilFromDays(days - kUnixEpochDays, c.Year, c.Month, c.Day);
  c.Hour = static_cast<int>(rest / kTicksPerHour);
  rest %= kTicksPerHour;
  c.Minute = static_cast<int>(rest / kTicksPerMinute);
  rest %= kTicksPerMinute;
  c.Second = static_cast<int>(rest / kTicksPerSecond);
  rest %= kTicksPerSecond;
  c.Millisecond = static_cast<int>(rest / kTicksPerMillisecond);
  return c;
}

std::int64_t FromCivil(const CivilTime& c) {
  const std::int64_t days =
      DaysFromCivil(c.Year, static_cast<unsigned>(c.Month), static_cast<unsigned>(c.Day)) + kUnixEpochDays;
  return days * kTicksPerDay + c.Hour * kTicksPerHour + c.Minute * kTicksPerMinute + c.Second * kTicksPerSecond +
         c.Millisecond * kTicksPerMillisecond;
}

std::string FormatLogTime(std::int64_t ticks) {
  const CivilTime c = ToCivil(ticks);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second,
                     c.Millisecond);
}

}  // namespace pelmorant
