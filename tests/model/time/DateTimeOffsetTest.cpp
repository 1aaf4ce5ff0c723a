#include "model/time/DateTimeOffset.h"

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

TEST(DateTimeOffsetTest, Iso8601FormKeepsTheOffsetAndDropsTrailingZeros) {
  const struct {
    std::string_view Text;
    CivilTime Civil;
    std::int64_t Fraction;
    std::int32_t Offset;
  } cases[] = {
      {"2025-06-01T14:03:22.5+02:00", {2025, 6, 1, 14, 3, 22, 0}, 5'000'000, 120},
      {"2025-06-01T14:03:22+00:00", {2025, 6, 1, 14, 3, 22, 0}, 0, 0},
      {"2024-02-29T23:59:59.9999999-05:30", {2024, 2, 29, 23, 59, 59, 0}, 9'999'999, -330},
      {"0001-01-01T00:00:00+00:00", {1, 1, 1, 0, 0, 0, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    const DateTimeOffset value{FromCivil(c.Civil) + c.Fraction, c.Offset};
    EXPECT_EQ(FormatIso8601(value), c.Text);
    const auto parsed = ParseIso8601(c.Text);
    ASSERT_TRUE(parsed) << c.Text;
    EXPECT_EQ(parsed->Ticks, value.Ticks);
    EXPECT_EQ(parsed->OffsetMinutes, value.OffsetMinutes);
  }
}

TEST(DateTimeOffsetTest, ReadsZuluAndLongFractionsAndComparesInstants) {
  const auto zulu = ParseIso8601("2025-06-01T12:03:22.12345678Z");
  const auto local = ParseIso8601("2025-06-01T14:03:22.1234567+02:00");
  ASSERT_TRUE(zulu && local);
  EXPECT_EQ(zulu->OffsetMinutes, 0);
  EXPECT_EQ(*zulu, *local);
  EXPECT_NE(*zulu, *ParseIso8601("2025-06-01T14:03:22.1234567Z"));
}

TEST(DateTimeOffsetTest, RefusesWhatIsNotAValidTimeWithItsOffset) {
  for (const std::string_view text :
       {"", "2025-06-01", "2025-06-01T14:03:22", "2025-06-01 14:03:22Z", "2025-02-29T00:00:00Z", "2025-13-01T00:00:00Z",
        "2025-06-01T24:00:00Z", "2025-06-01T14:03:22.Z", "2025-06-01T14:03:22+14:01", "2025-06-01T14:03:22+0200",
        "0001-01-01T00:00:00+01:00", "9999-12-31T23:59:59-00:01", "2025-06-01T14:03:22Zx", "25-06-01T14:03:22Z"}) {
    EXPECT_EQ(ParseIso8601(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace pelmorant
