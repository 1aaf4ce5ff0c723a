#include "model/json/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "model/json/JsonError.h"
#include "model/json/JsonNumberText.h"
#include "model/text/Utf8.h"

namespace pelmorant {
namespace {

// "\\u" and the UTF-16 unit as four upper-case hexadecimal digits.
void AppendEscapedUnit(std::string& out, char32_t unit) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

// The escape of one code point, or nothing when it stands as itself.
bool AppendEscape(std::string& out, char32_t c) {
  switch (c) {
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    case '"': case '<': case '>': case '&': case '\'': case '+': case '`':
      AppendEscapedUnit(out, c);
      return true;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) return false;
  if (c > 0xFFFF) {
    AppendEscapedUnit(out, 0xD800 + ((c - 0x10000) >> 10));
    AppendEscapedUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    AppendEscapedUnit(out, c);
  }
  return true;
}

template <typename Float>
void RequireFinite(Float value) {
  if (!std::isfinite(value)) {
    throw JsonError(fmt::format("{} cannot be written: JSON numbers are finite.", static_cast<double>(value)));
  }
}

}  // namespace

void JsonWriter::NewLine() {
  if (layout_ == JsonLayout::Compact) return;
  text_ += "\r\n";
  text_.append(2 * openHasItems_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  if (afterName_) {
    afterName_ = false;
    return;
  }
  if (openHasItems_.empty()) return;
  if (openHasItems_.back()) text_ += ',';
  openHasItems_.back() = true;
  NewLine();
}

void JsonWriter::Begin(char bracket) {
  BeforeValue();
  text_ += bracket;
  openHasItems_.push_back(false);
}

void JsonWriter::End(char bracket) {
  const bool hadItems = openHasItems_.back();
  openHasItems_.pop_back();
  if (hadItems) NewLine();
  text_ += bracket;
}

void JsonWriter::BeginObject() { Begin('{'); }
void JsonWriter::EndObject() { End('}'); }
void JsonWriter::BeginArray() { Begin('['); }
void JsonWriter::EndArray() { End(']'); }

void JsonWriter::Name(std::string_view name) {
  BeforeValue();
  Quoted(name);
  text_ += layout_ == JsonLayout::Compact ? ":" : ": ";
  afterName_ = true;
}

void JsonWriter::Quoted(std::string_view text) {
  text_ += '"';
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = DecodeUtf8(text, pos);
    if (!AppendEscape(text_, c)) text_.append(text, start, pos - start);
  }
  text_ += '"';
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quoted(text);
}

void JsonWriter::UnescapedString(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') throw std::invalid_argument("text: needs escaping");
  }
  BeforeValue();
  text_.append("\"").append(text).append("\"");
}

void JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::Double(double value) {
  RequireFinite(value);
  BeforeValue();
  AppendJsonNumber(text_, value);
}

void JsonWriter::Single(float value) {
  RequireFinite(value);
  BeforeValue();
  AppendJsonNumber(text_, value);
}

void JsonWriter::Decimal(std::int64_t scaled, int decimals) {
  static constexpr std::int64_t kScales[] = {1, 10, 100, 1'000, 10'000};
  if (decimals < 0 || decimals >= static_cast<int>(std::size(kScales))) {
    throw std::invalid_argument("decimals: 0 to 4");
  }
  if (scaled <= -1'000'000'000'000'000 || scaled >= 1'000'000'000'000'000) {
    throw std::invalid_argument("scaled: below 1E15 in size");
  }
  BeforeValue();
  // Any value of at most four decimals and below 1E15 has the plain form as its shortest form.
  if (scaled < 0) text_ += '-';
  const std::uint64_t size = scaled < 0 ? -static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  const auto scale = static_cast<std::uint64_t>(kScales[decimals]);
  char digits[24];
  text_.append(digits, std::to_chars(digits, digits + sizeof digits, size / scale).ptr);
  std::uint64_t fraction = size % scale;
  if (fraction == 0) return;
  int places = decimals;
  for (; fraction % 10 == 0; fraction /= 10) --places;
  char* const end = digits + places;
  for (char* at = end; at != digits; fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
  text_ += '.';
  text_.append(digits, end);
}

void JsonWriter::Boolean(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}

}  // namespace pelmorant
