#include "model/time/TimeSpan.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelmorant {
namespace {

using namespace std::chrono_literals;

TEST(TimeSpanTest, TheConstantFormWritesFractionsAndDaysOnlyWhenThere) {
  const struct {
    TimeSpan Span;
    std::string_view Text;
  } cases[] = {
      {TimeSpan(0), "00:00:00"},
      {4500ms, "00:00:04.5000000"},
      {90s, "00:01:30"},
      {TimeSpan(1), "00:00:00.0000001"},
      {-(26h + 3min + 4s), "-1.02:03:04"},
      {TimeSpan(std::numeric_limits<std::int64_t>::max()), "10675199.02:48:05.4775807"},
      {TimeSpan(std::numeric_limits<std::int64_t>::min()), "-10675199.02:48:05.4775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimeSpan(c.Span), c.Text);
    EXPECT_EQ(ParseTimeSpan(c.Text), c.Span) << c.Text;
  }
}

TEST(TimeSpanTest, ReadsOnlyTheSameForm) {
  EXPECT_EQ(ParseTimeSpan("00:00:04.5"), 4500ms);
  EXPECT_EQ(ParseTimeSpan("3.00:00:00"), 72h);
  for (const std::string_view text : {"", "4.5", "0:00:04", "00:00", "00:60:00", "24:00:00", "00:00:04.", "00:00:04.12345678",
                                      " 00:00:01", "00:00:01 ", "+00:00:01", "10675199.02:48:05.4775808", "1.2.03:00:00"}) {
    EXPECT_EQ(ParseTimeSpan(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace pelmorant
