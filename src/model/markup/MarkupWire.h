#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"
#include "model/json/JsonWriter.h"
#include "model/markup/MarkupDocument.h"

namespace pelmorant {

// Everything the parties of a Markup Session say to each other as text: one compact JSON object
// per message, its kind in "t". Writers build one message each; readers take single members with
// the program's limits. Stateless: any thread may use it.
namespace MarkupWire {

// ---- Value rules shared by writers and readers ----

// Drops control characters (U+0000..U+001F, U+007F..U+009F), trims white space at both ends and
// keeps at most 40 UTF-16 units, cut on whole characters, then trims the end again.
std::string Name(std::string_view name);
// Drops control characters except the line feed and keeps at most 500 UTF-16 units, cut on whole
// characters. Does not trim.
std::string Text(std::string_view text);
// A palette colour's name as a guest keeps it: at most 20 UTF-16 units, cut on whole characters.
std::string PaletteName(std::string_view name);
// Clamps a text size to 12..120 and snaps it to the nearest of 12, 16, 20, ..., 120 (a half
// step rounds up). NaN gives 12.
float TextSize(float size);
// "#RRGGBB": the colour's ARGB value (ScreenInk::Argb) without alpha, upper-case hexadecimal.
std::string Rgb(InkColor color);
// `value` rounded to `decimals` (0 to 4) decimals, halves to even, on the scaled double.
double Round(double value, int decimals);
// A coordinate as guests and the host's mirror send it: clamped to 0..1, rounded to 4 decimals.
double Coordinate(double value);
// The same coordinate in ten-thousandths (0 to 10,000): Coordinate is this divided by 10,000.
std::int32_t CoordinateUnits(double value);

// ---- Writing ----

// One message: opens an object, lets `members` write "t" and the other members, closes it and
// returns the text (printable ASCII, so valid UTF-8).
template <typename Members>
std::string Write(Members&& members) {
  JsonWriter out(JsonLayout::Compact);
  out.BeginObject();
  std::forward<Members>(members)(out);
  out.EndObject();
  return out.TakeText();
}

// Why the host turns a guest away; without one the host simply refused.
enum class DenyReason { Full, Timeout, Late };

// A listed guest as the roster names it.
struct RosterMember {
  std::int32_t Id = 0;
  std::string Name;
  InkColor Color = InkColor::Red;
};

// The host's messages. Each returns the message text.
std::string Allow(std::int32_t to, InkColor color);
std::string Deny(std::int32_t to, std::optional<DenyReason> why);
std::string Remove(std::int32_t to);
std::string Draw(std::int32_t to, bool on);
// "clear" of an author's markup: the host's notice about a guest, or the mirror's own (from 0).
std::string Cleared(std::int32_t from);
// "up" of an author's stroke: the host's notice about a guest, or the mirror's own (from 0).
std::string Up(std::int32_t from, std::int32_t id);
// "ptr" without a position: the guest's pointer is hidden.
std::string HidePointer(std::int32_t from);
// "guests": the host's colour, the members (names filtered by Name) and the 12 palette colours.
std::string Roster(std::span<const RosterMember> members, InkColor hostColor);
// "aspect": the picture size and, when not exactly 1, the monitor scale to 3 decimals.
std::string Aspect(std::int32_t width, std::int32_t height, float scale);
const std::string& End();   // {"t":"end"}
const std::string& Code();  // {"t":"code"}

// ---- Reading ----

// Parses `text` with the limits of MarkupDocument and, when it is an object whose "t" is a
// string, returns `reader(root)`. Any other text gives the reader's empty result: an ignored
// message has no effect at all.
template <typename Reader>
std::invoke_result_t<Reader, const MarkupElement&> Read(std::string_view text, Reader&& reader) {
  const std::optional<MarkupDocument> document = MarkupDocument::Parse(text);
  if (!document) return {};
  const MarkupElement root = document->Root();
  const std::optional<MarkupElement> kind = root.Member("t");
  if (!kind || !kind->String()) return {};
  return std::forward<Reader>(reader)(root);
}

// Member readers: the value of the member `name` of `element`, or none when it is missing, of
// the wrong JSON type or out of range.
std::optional<std::string_view> String(const MarkupElement& element, std::string_view name);
// A finite JSON number from `min` to `max` (checked before it is narrowed to a float); a number
// written as a string does not count.
std::optional<float> Number(const MarkupElement& element, std::string_view name, double min, double max);
// A JSON integer literal (no fraction, no exponent) from `min` to `max`.
std::optional<std::int32_t> Integer(const MarkupElement& element, std::string_view name, std::int32_t min,
                                    std::int32_t max);
// false when the member is absent, its value when it is true or false; none for any other value.
std::optional<bool> OptionalBool(const MarkupElement& element, std::string_view name);
// The opaque ARGB value of exactly "#" and six hexadecimal digits (either case).
std::optional<std::uint32_t> Rgb(const MarkupElement& element, std::string_view name);
// The points of "p": an array of 2 to 2,000 numbers, an even count, each from 0 to 1.
std::optional<std::vector<InkPoint>> Points(const MarkupElement& element);

}  // namespace MarkupWire
}  // namespace pelmorant
