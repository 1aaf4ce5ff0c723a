#include "model/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/json/JsonContext.h"
#include "model/json/JsonError.h"
#include "model/json/PixelRectJson.h"
#include "support/CrlfText.h"

namespace pelmorant {
namespace {

enum class Shade : std::int32_t { Light = 0, Dark = 1, DeepBlue = 2 };

}  // namespace

template <>
struct EnumMembers<Shade> {
  static constexpr std::pair<Shade, std::string_view> All[] = {
      {Shade::Light, "Light"}, {Shade::Dark, "Dark"}, {Shade::DeepBlue, "DeepBlue"}};
};

namespace {

using testing::Crlf;

// A record of one member "value", to try each value form on its own.
template <typename T>
struct One {
  T Value{};
};

template <typename T>
const JsonRecord<One<T>>& DescribeJson(JsonTag<One<T>>) {
  static const auto record = JsonRecord<One<T>>().Member("value", &One<T>::Value);
  return record;
}

std::string Document(std::string_view value) { return Crlf("{\n  \"value\": " + std::string(value) + "\n}"); }

template <typename T>
void ExpectRoundTrip(const JsonContext& context, std::string_view value) {
  const auto description = context.Describe<One<T>>();
  const std::string document = Document(value);
  const auto record = description.Read(document);
  ASSERT_TRUE(record.has_value()) << value;
  EXPECT_EQ(description.Write(*record), document) << value;
}

template <typename T>
T ReadValue(const JsonContext& context, std::string_view document) {
  return context.Describe<One<T>>().Read(std::string(document)).value().Value;
}

template <typename T>
std::string ReadError(const JsonContext& context, std::string_view document) {
  try {
    context.Describe<One<T>>().Read(std::string(document));
  } catch (const JsonError& error) {
    return error.what();
  }
  return "";
}

TEST(JsonRecordTest, EachValueFormRoundTripsToTheSameBytes) {
  ExpectRoundTrip<bool>(AppJson, "true");
  ExpectRoundTrip<bool>(AppJson, "false");
  ExpectRoundTrip<std::int32_t>(AppJson, "-2147483648");
  ExpectRoundTrip<std::int64_t>(AppJson, "9223372036854775807");
  ExpectRoundTrip<double>(AppJson, "0.1");
  ExpectRoundTrip<double>(AppJson, "1E+15");
  ExpectRoundTrip<double>(AppJson, "-2.5E-07");
  ExpectRoundTrip<double>(AppJson, "-0");
  ExpectRoundTrip<double>(AppJson, "0");
  ExpectRoundTrip<float>(CoreJson, "0.1");
  ExpectRoundTrip<float>(CoreJson, "48");
  ExpectRoundTrip<std::string>(AppJson, R"("caf\u00E9 \u003Cb\u003E \u0022q\u0022 \\ \n \uD83D\uDE00")");
  ExpectRoundTrip<std::optional<std::string>>(AppJson, "null");
  ExpectRoundTrip<std::optional<std::string>>(AppJson, R"("")");
  ExpectRoundTrip<TimeSpan>(CoreJson, R"("00:00:04.5000000")");
  ExpectRoundTrip<TimeSpan>(CoreJson, R"("-1.02:03:04.0000001")");
  ExpectRoundTrip<std::optional<TimeSpan>>(CoreJson, "null");
  ExpectRoundTrip<DateTimeOffset>(CoreJson, R"("2025-06-01T14:03:22.5+02:00")");
  ExpectRoundTrip<DateTimeOffset>(CoreJson, R"("0001-01-01T00:00:00+00:00")");
  ExpectRoundTrip<Shade>(AppJson, "2");
  ExpectRoundTrip<Shade>(AppJson, "7");
  ExpectRoundTrip<Shade>(CoreJson, R"("DeepBlue")");
  ExpectRoundTrip<Shade>(CoreJson, "-3");
  ExpectRoundTrip<std::optional<std::int32_t>>(AppJson, "null");
  ExpectRoundTrip<std::optional<double>>(AppJson, "12.75");
  ExpectRoundTrip<std::optional<PixelRect>>(AppJson, "null");
  ExpectRoundTrip<PixelRect>(CoreJson, "{\n    \"x\": -4,\n    \"y\": 0,\n    \"width\": 1920,\n    \"height\": 1080\n  }");
  ExpectRoundTrip<std::shared_ptr<const std::vector<std::optional<std::string>>>>(AppJson,
                                                                                   "[\n    \"a\",\n    null\n  ]");
  ExpectRoundTrip<std::shared_ptr<const std::vector<double>>>(CoreJson, "[]");
  ExpectRoundTrip<std::shared_ptr<const std::vector<double>>>(CoreJson, "null");
  ExpectRoundTrip<std::shared_ptr<const std::map<std::string, std::optional<std::string>>>>(
      CoreJson, "{\n    \"Cam A\": \"x\",\n    \"cam a\": null\n  }");
  ExpectRoundTrip<std::shared_ptr<const std::map<std::string, std::shared_ptr<const std::map<std::string, bool>>>>>(
      AppJson, "{\n    \"outer\": {\n      \"inner\": true\n    },\n    \"z\": {}\n  }");
}

TEST(JsonRecordTest, NumbersReadFromNumbersAndFromStringsHoldingThem) {
  EXPECT_EQ(ReadValue<std::int32_t>(AppJson, R"({"value": "80"})"), 80);
  EXPECT_EQ(ReadValue<std::int64_t>(AppJson, R"({"value": -9223372036854775808})"), INT64_MIN);
  EXPECT_EQ(ReadValue<double>(CoreJson, R"({"value": "0.5"})"), 0.5);
  EXPECT_EQ(ReadValue<double>(CoreJson, R"({"value": 3})"), 3.0);
  EXPECT_EQ(ReadValue<double>(CoreJson, R"({"value": 1e-400})"), 0.0);
  // Negative zero keeps its sign, whether written as an integer or as an underflow; as an
  // integer it is plain 0.
  EXPECT_TRUE(std::signbit(ReadValue<double>(CoreJson, R"({"value": -0})")));
  EXPECT_TRUE(std::signbit(ReadValue<double>(CoreJson, R"({"value": -1e-400})")));
  EXPECT_TRUE(std::signbit(ReadValue<float>(CoreJson, R"({"value": -0})")));
  EXPECT_EQ(ReadValue<std::int32_t>(AppJson, R"({"value": -0})"), 0);
  EXPECT_EQ(ReadValue<float>(CoreJson, R"({"value": "0.1"})"), 0.1f);
  EXPECT_EQ(ReadValue<std::optional<std::int32_t>>(AppJson, R"({"value": "7"})"), 7);
  // Written back as a number, without quotes.
  const auto description = CoreJson.Describe<One<double>>();
  EXPECT_EQ(description.Write(*description.Read(R"({"opacity": 1, "value": "0.5"})")), Document("0.5"));
}

TEST(JsonRecordTest, RefusesValuesThatDoNotFitTheirMember) {
  const struct {
    std::string Error, Expected;
  } cases[] = {
      {ReadError<std::int32_t>(AppJson, R"({"value": true})"),
       "Cannot read $.value (line 1, position 14): expected a 32-bit integer, found true."},
      {ReadError<std::int32_t>(AppJson, R"({"value": 1.5})"),
       "Cannot read $.value (line 1, position 13): expected a 32-bit integer, found a number with a fraction or an "
       "exponent."},
      {ReadError<std::int32_t>(AppJson, R"({"value": 1e2})"),
       "Cannot read $.value (line 1, position 13): expected a 32-bit integer, found a number with a fraction or an "
       "exponent."},
      {ReadError<std::int32_t>(AppJson, R"({"value": 2147483648})"),
       "Cannot read $.value (line 1, position 20): the number is out of range for a 32-bit integer."},
      {ReadError<std::int32_t>(AppJson, R"({"value": " 12"})"),
       "Cannot read $.value (line 1, position 15): expected a 32-bit integer, found a string that holds no number."},
      {ReadError<std::int32_t>(AppJson, R"({"value": null})"),
       "Cannot read $.value (line 1, position 14): expected a 32-bit integer, found null."},
      {ReadError<double>(AppJson, R"({"value": 1e400})"),
       "Invalid JSON at $.value (line 1, position 15): number overflow parsing '1e400'."},
      {ReadError<double>(AppJson, R"({"value": "NaN"})"),
       "Cannot read $.value (line 1, position 15): expected a number, found a string that holds no number."},
      {ReadError<float>(AppJson, R"({"value": 1e39})"),
       "Cannot read $.value (line 1, position 14): the number is out of range for a single."},
      {ReadError<bool>(AppJson, R"({"value": "true"})"),
       "Cannot read $.value (line 1, position 16): expected true or false, found a string."},
      {ReadError<bool>(AppJson, R"({"value": null})"),
       "Cannot read $.value (line 1, position 14): expected true or false, found null."},
      {ReadError<std::string>(AppJson, R"({"value": 5})"),
       "Cannot read $.value (line 1, position 11): expected a string, found a number."},
      {ReadError<PixelRect>(AppJson, R"({"value": null})"),
       "Cannot read $.value (line 1, position 14): expected an object, found null."},
      {ReadError<TimeSpan>(CoreJson, R"({"value": "4.5"})"),
       "Cannot read $.value (line 1, position 15): expected a span of time such as 00:01:30 or 1.02:03:04.5000000."},
      {ReadError<DateTimeOffset>(CoreJson, R"({"value": "2025-06-01T14:03:22"})"),
       "Cannot read $.value (line 1, position 31): expected a date and time with its offset such as "
       "2025-06-01T14:03:22.5+02:00."},
      {ReadError<Shade>(AppJson, R"({"value": "Dark"})"),
       "Cannot read $.value (line 1, position 16): expected a number, found a string."},
      {ReadError<Shade>(CoreJson, R"({"value": "Purple"})"),
       "Cannot read $.value (line 1, position 18): no member of the enumeration is named \"Purple\"."},
      {ReadError<Shade>(CoreJson, R"({"value": 4294967296})"),
       "Cannot read $.value (line 1, position 20): the number is out of range for a 32-bit integer."},
      {ReadError<std::shared_ptr<const std::vector<std::int32_t>>>(AppJson, "{\n\"value\": [1,\n 2, \"x\"]}"),
       "Cannot read $.value[2] (line 3, position 7): expected a 32-bit integer, found a string that holds no number."},
      {ReadError<std::shared_ptr<const std::map<std::string, PixelRect>>>(AppJson,
                                                                         R"({"value": {"my cam": {"x": {}}}})"),
       "Cannot read $.value['my cam'].x (line 1, position 28): expected a 32-bit integer, found an object."},
      {ReadError<std::shared_ptr<const std::vector<double>>>(AppJson, R"({"value": {}})"),
       "Cannot read $.value (line 1, position 11): expected an array, found an object."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Error, c.Expected);
}

TEST(JsonRecordTest, NullIsAbsentForTextsOptionalValuesListsAndMaps) {
  EXPECT_EQ(ReadValue<std::optional<std::string>>(AppJson, R"({"value": null})"), std::nullopt);
  EXPECT_EQ(ReadValue<std::optional<PixelRect>>(AppJson, R"({"value": null})"), std::nullopt);
  EXPECT_EQ(ReadValue<std::optional<std::int32_t>>(AppJson, R"({"value": null})"), std::nullopt);
  EXPECT_EQ(ReadValue<std::string>(AppJson, R"({"value": null})"), "");  // a text that cannot be absent
  EXPECT_EQ((ReadValue<std::shared_ptr<const std::vector<double>>>(AppJson, R"({"value": null})")), nullptr);
  EXPECT_EQ((ReadValue<std::shared_ptr<const std::map<std::string, bool>>>(AppJson, R"({"value": null})")), nullptr);
  const auto list = ReadValue<std::shared_ptr<const std::vector<std::optional<PixelRect>>>>(AppJson,
                                                                                          R"({"value": [null, {}]})");
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], std::nullopt);
  EXPECT_EQ((*list)[1], PixelRect{});
}

TEST(JsonRecordTest, EnumerationsAreNumbersInAppJsonAndNamesInCoreJson) {
  EXPECT_EQ(ReadValue<Shade>(AppJson, R"({"value": 2})"), Shade::DeepBlue);
  EXPECT_EQ(ReadValue<Shade>(CoreJson, R"({"value": "deepblue"})"), Shade::DeepBlue);
  EXPECT_EQ(ReadValue<Shade>(CoreJson, R"({"value": "DEEPBLUE"})"), Shade::DeepBlue);
  EXPECT_EQ(ReadValue<Shade>(CoreJson, R"({"value": 1})"), Shade::Dark);
  EXPECT_EQ(ReadValue<Shade>(CoreJson, R"({"value": 9})"), static_cast<Shade>(9));
  const One<Shade> dark{Shade::Dark};
  EXPECT_EQ(CoreJson.Describe<One<Shade>>().Write(dark), Document("\"Dark\""));
  EXPECT_EQ(AppJson.Describe<One<Shade>>().Write(dark), Document("1"));
}

// A record with every kind of member.
struct Clip {
  std::optional<std::string> Id;
  Shade Kind = Shade::Light;
  std::int32_t Frames = 0;
  double Opacity = 1.0;
  std::optional<std::string> Folder;
  std::shared_ptr<const std::vector<double>> Marks;
  std::optional<std::string> Scratch;  // never stored

  std::int32_t DoubleFrames() const { return Frames * 2; }
};

const JsonRecord<Clip>& DescribeJson(JsonTag<Clip>) {
  static const auto record = JsonRecord<Clip>()
                                 .Required("id", &Clip::Id)
                                 .Required("kind", &Clip::Kind)
                                 .Member("frames", &Clip::Frames)
                                 .Member("opacity", &Clip::Opacity)
                                 .LeftOutWhileAbsent("folder", &Clip::Folder)
                                 .Member("marks", &Clip::Marks)
                                 .Computed("doubleFrames", &Clip::DoubleFrames);
  return record;
}

TEST(JsonRecordTest, MembersMissingFromTheDocumentKeepTheirDefaultsAndAbsentStaysAbsent) {
  const auto clip = CoreJson.Describe<Clip>().Read(R"({"id": null, "kind": "dark"})");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Id, std::nullopt);
  EXPECT_EQ(clip->Kind, Shade::Dark);
  EXPECT_EQ(clip->Opacity, 1.0);
  EXPECT_EQ(clip->Marks, nullptr);  // absent, not an empty list
  EXPECT_EQ(CoreJson.Describe<Clip>().Write(*clip), Crlf(R"({
  "id": null,
  "kind": "Dark",
  "frames": 0,
  "opacity": 1,
  "marks": null,
  "doubleFrames": 0
})"));
}

TEST(JsonRecordTest, NamesMatchInAnyCaseUnknownAndComputedMembersAreSkippedAndTheLastRepeatWins) {
  const auto clip = CoreJson.Describe<Clip>().Read(R"({
    "ID": "c1", "Kind": 2, "frames": "4", "FRAMES": 5, "doubleFrames": 99,
    "extra": {"deep": [1, {"x": null}]}, "scratch": "kept out", "folder": "/v", "marks": [0.5, 2]
  })");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Id, "c1");
  EXPECT_EQ(clip->Kind, Shade::DeepBlue);
  EXPECT_EQ(clip->Frames, 5);
  EXPECT_EQ(clip->Scratch, std::nullopt);
  EXPECT_EQ(clip->Folder, "/v");
  EXPECT_EQ(*clip->Marks, (std::vector<double>{0.5, 2}));
  EXPECT_EQ(CoreJson.Describe<Clip>().Write(*clip), Crlf(R"({
  "id": "c1",
  "kind": "DeepBlue",
  "frames": 5,
  "opacity": 1,
  "folder": "/v",
  "marks": [
    0.5,
    2
  ],
  "doubleFrames": 10
})"));
}

TEST(JsonRecordTest, ARequiredMemberMustBePresent) {
  const auto error = [](std::string_view document) {
    try {
      CoreJson.Describe<Clip>().Read(std::string(document));
    } catch (const JsonError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(error("{\"id\": \"a\"}"), "Cannot read $ (line 1, position 1): the required member \"kind\" is missing.");
  EXPECT_EQ(error("{}"), "Cannot read $ (line 1, position 1): the required member \"id\" is missing.");
}

TEST(JsonRecordTest, TheDocumentNullIsNoRecordAndAnythingButAnObjectIsAnError) {
  EXPECT_EQ(AppJson.Describe<PixelRect>().Read(" null "), std::nullopt);
  EXPECT_THROW(AppJson.Describe<PixelRect>().Read("[]"), JsonError);
  EXPECT_THROW(AppJson.Describe<PixelRect>().Read("5"), JsonError);
  EXPECT_EQ(AppJson.Describe<PixelRect>().Read("{}"), PixelRect{});
}

TEST(JsonRecordTest, WritingANumberThatIsNotFiniteThrows) {
  Clip clip;
  clip.Opacity = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(CoreJson.Describe<Clip>().Write(clip), JsonError);
}

}  // namespace
}  // namespace pelmorant
