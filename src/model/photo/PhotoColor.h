#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// An opaque colour of the photo editor. Its text form, in which the tool settings store it, is
// its Hex.
struct PhotoColor {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;

  // "#" and two upper-case hexadecimal digits for each of R, G and B: "#1A1A1A".
  std::string Hex() const;

  // Reads "#RRGGBB", "RRGGBB", "#RGB" or "RGB" (any letter case, white space at the ends
  // ignored; a short digit counts 17 times). A missing or malformed text gives false and black.
  static bool TryParseHex(std::optional<std::string_view> text, PhotoColor& colour);

  // The colour for text or outlines on this colour: dark grey (26, 26, 26) when the luminance
  // 0.2126 R + 0.7152 G + 0.0722 B is above 150, else white.
  PhotoColor Contrasting() const;

  static constexpr std::string_view kRecordName = "PhotoColor";
  static constexpr std::string_view kMemberNames[] = {"R", "G", "B"};
  auto Members() const { return std::tie(R, G, B); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoColor& a, const PhotoColor& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
