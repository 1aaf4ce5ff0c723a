#include "platform/text/CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace pelmorant {

namespace {

// The UTF-8 `text` with every character mapped by `map`; an invalid sequence becomes U+FFFD.
template <typename Map>
std::string MapEachCharacter(std::string_view text, Map map) {
  std::string mapped;
  mapped.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;
    c = map(c);
    std::uint8_t out[U8_MAX_LENGTH];
    std::int32_t written = 0;
    U8_APPEND_UNSAFE(out, written, c);
    mapped.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(written));
  }
  return mapped;
}

}  // namespace

std::string FoldCase(std::string_view text) {
  return MapEachCharacter(text, [](UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); });
}

std::string UpperCase(std::string_view text) {
  return MapEachCharacter(text, [](UChar32 c) { return u_toupper(c); });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return a == b || FoldCase(a) == FoldCase(b); }

std::string UpperCaseFirst(std::string_view text) {
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t end = 0;
  UChar32 c;
  U8_NEXT(bytes, end, length, c);
  if (c < 0) return std::string(text);
  std::uint8_t out[U8_MAX_LENGTH];
  std::int32_t written = 0;
  U8_APPEND_UNSAFE(out, written, u_toupper(c));
  std::string upper(reinterpret_cast<const char*>(out), static_cast<std::size_t>(written));
  upper.append(text.substr(static_cast<std::size_t>(end)));
  return upper;
}

bool IsLowercaseLetter(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_LOWERCASE_LETTER; }

}  // namespace pelmorant
