#include "model/text/TextPatterns.h"

#include "model/text/TextChecks.h"
#include "model/text/Utf8.h"
#include "platform/text/CaseFolding.h"

namespace pelmorant {
namespace {

constexpr std::string_view kBulletDot = "\xE2\x80\xA2";  // •

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos;
}

// The byte length of the bullet mark at `pos`, or 0.
std::size_t BulletLength(std::string_view text, std::size_t pos) {
  const std::size_t start = SkipBlanks(text, pos);
  std::size_t mark = 0;
  if (start < text.size() && (text[start] == '*' || text[start] == '-')) {
    mark = 1;
  } else if (text.substr(start).starts_with(kBulletDot)) {
    mark = kBulletDot.size();
  }
  if (mark == 0) return 0;
  const std::size_t end = SkipBlanks(text, start + mark);
  return end == start + mark ? 0 : end - pos;
}

}  // namespace

std::optional<SentenceEnd> FindSentenceEnd(std::string_view text) {
  for (std::size_t stop = text.find('.'); stop != std::string_view::npos; stop = text.find('.', stop + 1)) {
    std::size_t next = stop + 1;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next == stop + 1 || next == text.size()) continue;
    if (LeadingWhiteSpaceLength(text.substr(next)) > 0) continue;
    std::size_t pos = next;
    if (IsLowercaseLetter(DecodeUtf8(text, pos))) continue;
    return SentenceEnd{stop, next};
  }
  return std::nullopt;
}

std::string ReplaceBulletMarks(std::string_view text, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    const std::size_t mark = BulletLength(text, lineStart);
    if (mark > 0) out += replacement;
    const std::size_t lineEnd = text.find('\n', lineStart);
    const std::size_t restEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    out.append(text.substr(lineStart + mark, restEnd - lineStart - mark));
    if (lineEnd == std::string_view::npos) break;
    lineStart = restEnd;
  }
  return out;
}

}  // namespace pelmorant
