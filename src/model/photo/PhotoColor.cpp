/*
 * Converts a colour to and from hexadecimal text and picks a colour that stands out against it.
 * Parsing accepts more forms than Hex writes, and whatever Hex writes parses back to an equal
 * colour.
 */
#include "model/photo/PhotoColor.h"

#include "model/text/TextChecks.h"

namespace pelmorant {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The value of one hexadecimal digit in either case, or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PhotoColor::Hex() const {
  std::string text = "#";
  for (const std::uint8_t channel : {R, G, B}) {
    text += kHexDigits[channel >> 4];
    text += kHexDigits[channel & 0xF];
  }
  return text;
}

bool PhotoColor::TryParseHex(std::optional<std::string_view> text, PhotoColor& colour) {
  // Reset before any check, so each failing return leaves black.
  colour = PhotoColor{};
  if (!text) return false;
  std::string_view digits = TrimWhiteSpace(*text);
  if (digits.starts_with('#')) digits.remove_prefix(1);
  if (digits.size() != 3 && digits.size() != 6) return false;
  int values[6] = {};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    values[i] = DigitValue(digits[i]);
    if (values[i] < 0) return false;
  }
  const auto channel = [&](int index) {
    // Multiplying by 17 repeats the digit: "F" gives 255, as "FF" does. In the long form "1A"
    // gives 1 * 16 + 10 = 26.
    return static_cast<std::uint8_t>(digits.size() == 3 ? values[index] * 17
                                                        : values[2 * index] * 16 + values[2 * index + 1]);
  };
  colour = PhotoColor{channel(0), channel(1), channel(2)};
  return true;
}

PhotoColor PhotoColor::Contrasting() const {
  const double luminance = 0.2126 * R + 0.7152 * G + 0.0722 * B;
  // The weights add up to 1, so luminance runs from 0 to 255: pure green reaches about 182 and
  // gets dark grey, pure red about 54 and gets white.
  return luminance > 150 ? PhotoColor{26, 26, 26} : PhotoColor{255, 255, 255};
}

}  // namespace pelmorant
