/*
 * Checks what MarkupWire::Read lets through and how the typed readers take single members. Read
 * first judges the whole text, by its size, nesting, syntax and "t", and only then hands the root
 * element to a small probe that shows one value as text. A refusal by Read and one by the probe
 * both come back as none. The last test walks through nested elements to show that each one keeps
 * its place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

// A reader that takes one value of the message and shows it as text; none when the reader refuses
// the message.
using Probe = std::function<std::optional<std::string>(const MarkupElement&)>;

// Uses "t" without checking it, so Read must have refused a message whose "t" is missing or not a
// string before it calls the reader. As this probe returns no none of its own, a none in its rows
// comes from Read.
std::optional<std::string> Kind(const MarkupElement& root) { return std::string(*MarkupWire::String(root, "t")); }

std::optional<std::string> Id(const MarkupElement& root) {
  // The upper bound is the largest 32-bit id: 2147483647 passes and 2147483648 does not.
  const auto id = MarkupWire::Integer(root, "id", 1, INT32_MAX);
  return id ? std::optional(std::to_string(*id)) : std::nullopt;
}

std::optional<std::string> X(const MarkupElement& root) {
  const auto x = MarkupWire::Number(root, "x", 0, 1);
  // fmt prints a negative zero as "-0", so the row that expects "0" for -0 also shows that the
  // sign is gone.
  return x ? std::optional(fmt::format("{}", *x)) : std::nullopt;
}

std::optional<std::string> Fade(const MarkupElement& root) {
  // An absent member reads as false, while one of the wrong type is refused; the optional keeps
  // the two apart.
  const auto fade = MarkupWire::OptionalBool(root, "fade");
  return fade ? std::optional(fmt::format("{}", *fade)) : std::nullopt;
}

std::optional<std::string> Rgb(const MarkupElement& root) {
  const auto argb = MarkupWire::Rgb(root, "rgb");
  // Eight digits, so the added opaque alpha is visible: #ff8000 gives FFFF8000.
  return argb ? std::optional(fmt::format("{:08X}", *argb)) : std::nullopt;
}

std::optional<std::string> V(const MarkupElement& root) {
  const auto v = MarkupWire::String(root, "v");
  return v ? std::optional(std::string(*v)) : std::nullopt;
}

// The count of points with the first and the last.
std::optional<std::string> P(const MarkupElement& root) {
  const auto points = MarkupWire::Points(root);
  if (!points) return std::nullopt;
  // Taking the first and last point relies on Points refusing an empty array.
  return fmt::format("{} {} {}", points->size(), points->front().ToString(), points->back().ToString());
}

// "p" with `count` numbers, all 0.5 but the last, which is `last`.
std::string PointsMessage(int count, std::string_view last = "0.5") {
  std::string text = R"({"t":"pts","id":1,"p":[)";
  // The last number gets no comma, and a count of 0 leaves an empty array.
  for (int i = 0; i < count; ++i) text += i + 1 < count ? "0.5," : std::string(last);
  return text + "]}";
}

// A message of exactly `units` UTF-16 units whose "v" is made of 4-byte characters (2 units each),
// with one ASCII letter more when `units` is odd.
std::string MessageOfUnits(std::size_t units) {
  const std::string head = R"({"t":"text","v":")", tail = R"("})";
  std::string text = head;
  // Head and tail take 19 units. For 65,536 that leaves 65,517: 32,758 characters of 2 units and
  // one letter. For 65,537 the rest is even and no letter is added. Either text is about 131,000
  // bytes long, so accepting the first shows that the limit counts units and not bytes.
  std::size_t filled = head.size() + tail.size();
  for (; filled + 2 <= units; filled += 2) text += "\xF0\x9F\x98\x80";
  if (filled < units) text += 'a';
  return text + tail;
}

// Arrays nested in the root object, `depth` containers in all.
std::string Nested(int depth) {
  // The root object counts as the first container, so Nested(8) holds 7 arrays.
  return R"({"t":"x","a":)" + std::string(depth - 1, '[') + "1" + std::string(depth - 1, ']') + "}";
}

TEST(MarkupReadTest, ReadsOnlyMessagesWithinTheLimitsAndTakesMembersByTheirRules) {
  // Some rows turn on details. The last of two "t" members wins, even after one of the wrong type.
  // An id of 3.0 or 3e0 is refused although its value is whole, so the spelling counts.
  // 18446744073709551616 is 2 to the power 64, one past the largest unsigned 64-bit number. 2,000
  // numbers make the 1,000 points allowed in one message, and a single bad number refuses the
  // whole list. In the rows of 65,536 and 65,537 bytes, 16 is the length of the text around the
  // letters.
  const struct {
    std::string_view Case;
    // An owning string, because several messages are built at run time.
    std::string Text;
    Probe Reader;
    std::optional<std::string> Expected;  // none: the message is ignored
  } cases[] = {
      {"65,536 units", MessageOfUnits(65'536), Kind, "text"},
      {"65,537 units", MessageOfUnits(65'537), Kind, std::nullopt},
      {"65,536 bytes", R"({"t":"x","v":")" + std::string(65'536 - 16, 'a') + R"("})", Kind, "x"},
      {"65,537 bytes", R"({"t":"x","v":")" + std::string(65'537 - 16, 'a') + R"("})", Kind, std::nullopt},
      {"8 nested containers", Nested(8), Kind, "x"},
      {"9 nested containers", Nested(9), Kind, std::nullopt},
      {"root an array", R"(["t","x"])", Kind, std::nullopt},
      {"root a string", R"("x")", Kind, std::nullopt},
      {"t missing", R"({"id":3})", Kind, std::nullopt},
      {"t a number", R"({"t":3})", Kind, std::nullopt},
      {"t repeated", R"({"t":3,"t":"up"})", Kind, "up"},
      {"malformed", R"({"t":"x",})", Kind, std::nullopt},
      {"trailing text", R"({"t":"x"} x)", Kind, std::nullopt},
      {"two documents", R"({"t":"x"}{})", Kind, std::nullopt},
      {"empty text", "", Kind, std::nullopt},
      {"invalid UTF-8", "{\"t\":\"x\",\"v\":\"\xC3(\"}", Kind, std::nullopt},
      {"lone high surrogate escape", R"({"t":"x","v":"\ud800"})", Kind, std::nullopt},
      {"lone low surrogate escape", R"({"t":"x","v":"\udc00x"})", Kind, std::nullopt},
      {"surrogate pair escape", R"({"t":"x","v":"\ud83d\ude00"})", V, "\xF0\x9F\x98\x80"},
      {"number past double range", R"({"t":"x","x":1e400})", Kind, std::nullopt},
      {"id 3", R"({"t":"up","id":3})", Id, "3"},
      {"id 3.0", R"({"t":"up","id":3.0})", Id, std::nullopt},
      {"id 3e0", R"({"t":"up","id":3e0})", Id, std::nullopt},
      {"id 2147483647", R"({"t":"up","id":2147483647})", Id, "2147483647"},
      {"id 2147483648", R"({"t":"up","id":2147483648})", Id, std::nullopt},
      {"id 18446744073709551616", R"({"t":"up","id":18446744073709551616})", Id, std::nullopt},
      {"id -1", R"({"t":"up","id":-1})", Id, std::nullopt},
      {"id 0", R"({"t":"up","id":0})", Id, std::nullopt},
      {"id \"3\"", R"({"t":"up","id":"3"})", Id, std::nullopt},
      {"p of 2,000", PointsMessage(2'000, "1"), P, "1000 InkPoint { X = 0.5, Y = 0.5 } InkPoint { X = 0.5, Y = 1 }"},
      {"p of 2,002", PointsMessage(2'002), P, std::nullopt},
      {"p of 2", PointsMessage(2, "0"), P, "1 InkPoint { X = 0.5, Y = 0 } InkPoint { X = 0.5, Y = 0 }"},
      {"p odd", PointsMessage(3), P, std::nullopt},
      {"p empty", PointsMessage(0), P, std::nullopt},
      {"p with 1.0001", PointsMessage(4, "1.0001"), P, std::nullopt},
      {"p with a string", PointsMessage(4, "\"0.5\""), P, std::nullopt},
      {"p not an array", R"({"t":"pts","p":0.5})", P, std::nullopt},
      {"x 0.5", R"({"t":"wave","x":0.5})", X, "0.5"},
      {"x 1", R"({"t":"wave","x":1})", X, "1"},
      {"x -0", R"({"t":"wave","x":-0})", X, "0"},
      {"x 1.0000001", R"({"t":"wave","x":1.0000001})", X, std::nullopt},
      {"x -0.0001", R"({"t":"wave","x":-0.0001})", X, std::nullopt},
      {"x as the string 0.5", R"({"t":"wave","x":"0.5"})", X, std::nullopt},
      {"x null", R"({"t":"wave","x":null})", X, std::nullopt},
      {"x missing", R"({"t":"wave"})", X, std::nullopt},
      {"fade true", R"({"t":"down","fade":true})", Fade, "true"},
      {"fade absent", R"({"t":"down"})", Fade, "false"},
      {"fade as a string", R"({"t":"down","fade":"true"})", Fade, std::nullopt},
      {"fade 1", R"({"t":"down","fade":1})", Fade, std::nullopt},
      {"rgb #ff8000", R"({"t":"wave","rgb":"#ff8000"})", Rgb, "FFFF8000"},
      {"rgb #FF8000", R"({"t":"wave","rgb":"#FF8000"})", Rgb, "FFFF8000"},
      {"rgb ff8000", R"({"t":"wave","rgb":"ff8000"})", Rgb, std::nullopt},
      {"rgb five digits", R"({"t":"wave","rgb":"#ff800"})", Rgb, std::nullopt},
      {"rgb seven digits", R"({"t":"wave","rgb":"#ff80000"})", Rgb, std::nullopt},
      {"rgb not hexadecimal", R"({"t":"wave","rgb":"#ff80g0"})", Rgb, std::nullopt},
      {"rgb a number", R"({"t":"wave","rgb":16744448})", Rgb, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupWire::Read(c.Text, c.Reader), c.Expected) << c.Case;
}

TEST(MarkupReadTest, ElementsOfNestedArraysAndObjectsKeepTheirPlaces) {
  const auto read = MarkupWire::Read(
      R"({"t":"guests","list":[{"id":4,"name":"Ann"},[],{"id":9,"name":"Bo","x":{"y":[true]}}],"host":2})",
      [](const MarkupElement& root) -> std::optional<std::string> {
        // The optionals here are dereferenced unchecked, since the message above is fixed and has
        // these members.
        const auto list = root.Member("list");
        std::string text = fmt::format("host {} size {}", *MarkupWire::Integer(root, "host", 0, 99), list->Size());
        for (std::size_t i = 0; i < list->Size(); ++i) {
          // The empty array in the middle takes up index 1; if it were skipped, Bo's entry would
          // not be found at index 2.
          const MarkupElement entry = (*list)[i];
          if (!entry.IsObject()) {
            text += fmt::format(", array {}", entry.IsArray());
            continue;
          }
          text += fmt::format(", {} {}", *MarkupWire::Integer(entry, "id", 1, 99), *MarkupWire::String(entry, "name"));
        }
        // Goes down from the last entry after the loop has read all of them, so finding "y" must
        // not depend on the order of reading.
        const MarkupElement deep = *(*list)[2].Member("x")->Member("y");
        return text + fmt::format(", deep {}", *deep[0].Boolean());
      });
  EXPECT_EQ(read, "host 2 size 3, 4 Ann, array true, 9 Bo, deep true");
}

}  // namespace
}  // namespace pelmorant
