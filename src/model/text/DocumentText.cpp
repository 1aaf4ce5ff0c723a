#include "model/text/DocumentText.h"

#include <cstdint>

#include "model/text/Utf8.h"

namespace pelmorant {
namespace {

enum class Encoding { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// The encoding its byte-order mark selects, and the mark's length. UTF-32 LE is tested before
// UTF-16 LE, whose mark is its beginning.
Encoding DetectEncoding(std::string_view bytes, std::size_t& markLength) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view Mark;
    Encoding Kind;
  } marks[] = {
      {"\xEF\xBB\xBF"sv, Encoding::Utf8},        {"\xFF\xFE\x00\x00"sv, Encoding::Utf32Le},
      {"\x00\x00\xFE\xFF"sv, Encoding::Utf32Be}, {"\xFF\xFE"sv, Encoding::Utf16Le},
      {"\xFE\xFF"sv, Encoding::Utf16Be},
  };
  for (const auto& mark : marks) {
    if (StartsWith(bytes, mark.Mark)) {
      markLength = mark.Mark.size();
      return mark.Kind;
    }
  }
  markLength = 0;
  return Encoding::Utf8;
}

// One code unit of `width` bytes in the given byte order.
std::uint32_t Unit(std::string_view bytes, std::size_t pos, std::size_t width, bool bigEndian) {
  std::uint32_t unit = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[pos + (bigEndian ? i : width - 1 - i)]);
    unit = (unit << 8) | byte;
  }
  return unit;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) AppendUtf8(text, DecodeUtf8(bytes, pos));
  return text;
}

namespace {

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string text;
  std::size_t pos = 0;
  for (; pos + 2 <= bytes.size(); pos += 2) {
    const char32_t unit = Unit(bytes, pos, 2, bigEndian);
    if (IsHighSurrogate(unit) && pos + 4 <= bytes.size()) {
      const char32_t next = Unit(bytes, pos + 2, 2, bigEndian);
      if (IsLowSurrogate(next)) {
        AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        pos += 2;
        continue;
      }
    }
    AppendUtf8(text, unit);  // a lone surrogate becomes U+FFFD here
  }
  if (pos < bytes.size()) AppendUtf8(text, kReplacementCharacter);
  return text;
}

std::string FromUtf32(std::string_view bytes, bool bigEndian) {
  std::string text;
  std::size_t pos = 0;
  for (; pos + 4 <= bytes.size(); pos += 4) AppendUtf8(text, Unit(bytes, pos, 4, bigEndian));
  if (pos < bytes.size()) AppendUtf8(text, kReplacementCharacter);
  return text;
}

}  // namespace

std::string DecodeDocumentText(std::string_view bytes) {
  std::size_t markLength;
  const Encoding encoding = DetectEncoding(bytes, markLength);
  bytes.remove_prefix(markLength);
  switch (encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
      return FromUtf16(bytes, encoding == Encoding::Utf16Be);
    case Encoding::Utf32Le:
    case Encoding::Utf32Be:
      return FromUtf32(bytes, encoding == Encoding::Utf32Be);
    case Encoding::Utf8:
      break;
  }
  return ValidUtf8(bytes);
}

}  // namespace pelmorant
