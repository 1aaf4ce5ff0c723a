#include "model/text/TextChecks.h"

#include <array>

namespace pelmorant {
namespace {

// The UTF-8 forms of the white-space characters beyond ASCII: U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

// The length of the white-space character at the start (or end) of `rest`, or 0.
std::size_t WhiteSpaceLength(std::string_view rest, bool atEnd) {
  const char c = atEnd ? rest.back() : rest.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (const auto space : kWideSpaces) {
    if (atEnd ? rest.ends_with(space) : rest.starts_with(space)) return space.size();
  }
  return 0;
}

char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::size_t LeadingWhiteSpaceLength(std::string_view text) { return text.empty() ? 0 : WhiteSpaceLength(text, false); }

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    const auto length = WhiteSpaceLength(text, false);
    if (length == 0) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    const auto length = WhiteSpaceLength(text, true);
    if (length == 0) break;
    text.remove_suffix(length);
  }
  return text;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < part.size() && FoldAsciiCase(text[start + i]) == FoldAsciiCase(part[i])) ++i;
    if (i == part.size()) return true;
  }
  return false;
}

bool IsBlank(std::string_view text) { return TrimWhiteSpace(text).empty(); }

}  // namespace pelmorant
