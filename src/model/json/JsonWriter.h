#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmorant {

enum class JsonLayout {
  // The stored files' exact layout: every member and array element on its own line, indented two
  // spaces a level, lines ended by CR LF, "{}" and "[]" when empty, no line end after the last brace.
  Stored,
  // No white space and no line ends at all, as messages go over the wire.
  Compact,
};

// Writes one JSON document in one of the layouts. Strings are escaped so that the text is
// printable ASCII: \\ \n \r \t \b \f as two characters; the double quote, < > & ' + `, other
// control characters and everything outside ASCII as \u with four upper-case hexadecimal digits
// (a character beyond U+FFFF as its surrogate pair, invalid UTF-8 as U+FFFD).
class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout = JsonLayout::Stored) : layout_(layout) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the open object.
  void Name(std::string_view name);

  void String(std::string_view text);
  // A string of printable ASCII without quotes or backslashes, written as it is: how dates and
  // times are stored ("2025-06-01T14:03:22.5+02:00", where String would escape the "+").
  void UnescapedString(std::string_view text);
  void Integer(std::int64_t value);
  // Throw JsonError for a value that is not finite: JSON has no form for it.
  void Double(double value);
  void Single(float value);
  // scaled / 10^decimals (decimals 0 to 4, |scaled| below 1E15) written as Double writes the
  // nearest double, without the floating-point conversion: a fast path for rounded values.
  void Decimal(std::int64_t scaled, int decimals);
  void Boolean(bool value);
  void Null();

  const std::string& Text() const { return text_; }
  // Moves the finished text out; the writer is done with it.
  std::string TakeText() { return std::move(text_); }

 private:
  void BeforeValue();
  void NewLine();
  void Begin(char bracket);
  void End(char bracket);
  void Quoted(std::string_view text);

  JsonLayout layout_;
  std::string text_;
  std::vector<bool> openHasItems_;  // per open object or array: whether it holds an item yet
  bool afterName_ = false;
};

}  // namespace pelmorant
