#include "model/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/json/JsonError.h"
#include "support/CrlfText.h"

namespace pelmorant {
namespace {

using testing::Crlf;

std::string Written(std::string_view text) {
  JsonWriter out;
  out.String(text);
  return out.Text();
}

// The same nested document in each layout.
std::string WrittenNested(JsonLayout layout) {
  JsonWriter out(layout);
  out.BeginObject();
  out.Name("a");
  out.Integer(1);
  out.Name("list");
  out.BeginArray();
  out.Boolean(true);
  out.BeginObject();
  out.EndObject();
  out.Null();
  out.EndArray();
  out.Name("empty");
  out.BeginArray();
  out.EndArray();
  out.EndObject();
  return out.TakeText();
}

TEST(JsonWriterTest, LaysOutNestedValuesWithTwoSpacesAndCrLf) {
  EXPECT_EQ(WrittenNested(JsonLayout::Stored), Crlf(R"({
  "a": 1,
  "list": [
    true,
    {},
    null
  ],
  "empty": []
})"));
}

TEST(JsonWriterTest, CompactLayoutHasNoWhiteSpace) {
  EXPECT_EQ(WrittenNested(JsonLayout::Compact), R"({"a":1,"list":[true,{},null],"empty":[]})");
}

TEST(JsonWriterTest, EscapesEverythingButPrintableAsciiAsTheStoredFilesDo) {
  const struct {
    std::string_view Text, Expected;
  } cases[] = {
      {"plain text 123", R"("plain text 123")"},
      {"caf\xC3\xA9", R"("caf\u00E9")"},
      {"<b> & 'x' + `y`", R"("\u003Cb\u003E \u0026 \u0027x\u0027 \u002B \u0060y\u0060")"},
      {"say \"hi\"", R"("say \u0022hi\u0022")"},
      {"a\\b/c", R"("a\\b/c")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string_view("\x01\x1F\x7F\0", 4), R"("\u0001\u001F\u007F\u0000")"},
      {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},                // U+1F600 as a surrogate pair
      {"\xE2\x80\xA6\xEF\xBF\xBD", R"("\u2026\uFFFD")"},        // ellipsis, replacement character
      {"bad \xC3 \xFF end", R"("bad \uFFFD \uFFFD end")"},  // invalid UTF-8 is written as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.Text), c.Expected) << c.Text;
}

TEST(JsonWriterTest, WritesTheShortestNumberThatReadsBack) {
  const struct {
    double Value;
    std::string_view Expected;
  } doubles[] = {
      {1.0, "1"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {-0.0, "-0"},
      {100.0, "100"},
      {123.456, "123.456"},
      {1e14, "100000000000000"},
      {123456789012345.6, "123456789012345.6"},
      {1e15, "1E+15"},
      {1.5e300, "1.5E+300"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {std::numeric_limits<double>::denorm_min(), "5E-324"},
  };
  for (const auto& c : doubles) {
    JsonWriter out;
    out.Double(c.Value);
    EXPECT_EQ(out.Text(), c.Expected);
  }
  const struct {
    float Value;
    std::string_view Expected;
  } singles[] = {{0.1f, "0.1"}, {48.0f, "48"}, {1234567.0f, "1234567"}, {1e7f, "1E+07"}, {3.4028235e38f, "3.4028235E+38"}};
  for (const auto& c : singles) {
    JsonWriter out;
    out.Single(c.Value);
    EXPECT_EQ(out.Text(), c.Expected);
  }
  JsonWriter out;
  out.Integer(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(out.Text(), "-9223372036854775808");
}

std::string WrittenDouble(double value) {
  JsonWriter out;
  out.Double(value);
  return out.TakeText();
}

std::string WrittenDecimal(std::int64_t scaled, int decimals) {
  JsonWriter out;
  out.Decimal(scaled, decimals);
  return out.TakeText();
}

TEST(JsonWriterTest, DecimalWritesWhatDoubleWritesForTheDividedValue) {
  constexpr double kScales[] = {1, 10, 100, 1'000, 10'000};
  // Every coordinate in ten-thousandths, both signs.
  for (std::int64_t scaled = -10'000; scaled <= 10'000; ++scaled) {
    ASSERT_EQ(WrittenDecimal(scaled, 4), WrittenDouble(static_cast<double>(scaled) / kScales[4])) << scaled;
  }
  // Random values of every size up to the limit, at each number of decimals.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20'000; ++i) {
    const int decimals = static_cast<int>(random() % 5);
    const std::int64_t limit = static_cast<std::int64_t>(std::pow(10.0, static_cast<double>(random() % 16)));
    const std::int64_t scaled = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit)) * (random() % 2 ? 1 : -1);
    ASSERT_EQ(WrittenDecimal(scaled, decimals), WrittenDouble(static_cast<double>(scaled) / kScales[decimals]))
        << scaled << " / 10^" << decimals;
  }
  EXPECT_EQ(WrittenDecimal(999'999'999'999'999, 0), "999999999999999");
  EXPECT_EQ(WrittenDecimal(-5, 4), "-0.0005");
  for (const auto& [scaled, decimals] : {std::pair<std::int64_t, int>{1'000'000'000'000'000, 0},
                                         {-1'000'000'000'000'000, 2}, {1, 5}, {1, -1}}) {
    JsonWriter out;
    EXPECT_THROW(out.Decimal(scaled, decimals), std::invalid_argument) << scaled << " / 10^" << decimals;
    EXPECT_EQ(out.Text(), "");
  }
}

TEST(JsonWriterTest, RefusesNumbersThatAreNotFinite) {
  for (const double value : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    JsonWriter out;
    EXPECT_THROW(out.Double(value), JsonError);
    EXPECT_THROW(out.Single(static_cast<float>(value)), JsonError);
    EXPECT_EQ(out.Text(), "");
  }
}

}  // namespace
}  // namespace pelmorant
