#include "model/time/Ticks.h"

#include <gtest/gtest.h>

#include "model/time/Clocks.h"

namespace pelmorant {
namespace {

TEST(TicksTest, LogTimeForm) {
  struct Case {
    CivilTime Civil;
    const char* Text;
  };
  const Case cases[] = {
      {{1, 1, 1, 0, 0, 0, 0}, "0001-01-01 00:00:00.000"},
      {{1970, 1, 1, 0, 0, 0, 0}, "1970-01-01 00:00:00.000"},
      {{2024, 2, 29, 23, 59, 59, 999}, "2024-02-29 23:59:59.999"},
      {{2026, 12, 17, 6, 5, 4, 30}, "2026-12-17 06:05:04.030"},
      {{9999, 12, 31, 23, 59, 59, 999}, "9999-12-31 23:59:59.999"},
  };
  for (const auto& c : cases) {
    const std::int64_t ticks = FromCivil(c.Civil);
    EXPECT_EQ(FormatLogTime(ticks), c.Text);
    EXPECT_EQ(FormatLogTime(ticks + kTicksPerMillisecond - 1), c.Text) << "milliseconds are cut, not rounded";
  }
  EXPECT_EQ(FromCivil({1970, 1, 1, 0, 0, 0, 0}), kUnixEpochUtcTicks);
}

TEST(TicksTest, UnixConversionRoundTripsAndFloorsBeforeTheEpoch) {
  struct Case {
    std::int64_t Seconds, Nanoseconds, Ticks;
  };
  const Case cases[] = {
      {0, 0, kUnixEpochUtcTicks},
      {1, 999'999'999, kUnixEpochUtcTicks + 19'999'999},
      {-1, 500'000'000, kUnixEpochUtcTicks - 5'000'000},
      {1'700'000'000, 100, kUnixEpochUtcTicks + 17'000'000'000'000'001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UtcTicksFromUnix(c.Seconds, c.Nanoseconds), c.Ticks);
    std::int64_t s = 0, ns = 0;
    UtcTicksToUnix(c.Ticks, s, ns);
    EXPECT_EQ(s, c.Seconds);
    EXPECT_EQ(ns, c.Nanoseconds / 100 * 100);
  }
}

TEST(ClocksTest, UtcNowIsThisCenturyAndMonotonicNeverGoesBack) {
  const CivilTime now = ToCivil(UtcNowTicks());
  EXPECT_GE(now.Year, 2024);
  EXPECT_LT(now.Year, 2100);
  std::int64_t last = MonotonicTicks();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t t = MonotonicTicks();
    EXPECT_GE(t, last);
    last = t;
  }
}

}  // namespace
}  // namespace pelmorant
