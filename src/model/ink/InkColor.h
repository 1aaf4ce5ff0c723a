#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// The ink palette shared by Screen Ink, Markup Sessions and drawings on the camera picture.
enum class InkColor : std::int32_t {
  Red = 0,
  Yellow = 1,
  Green = 2,
  Blue = 3,
  Black = 4,
  White = 5,
  Orange = 6,
  Purple = 7,
  Pink = 8,
  Cyan = 9,
  Brown = 10,
  Grey = 11,
};

inline constexpr std::int32_t kInkColorCount = 12;

// The colour of each InkColor as 32-bit ARGB (alpha in the top byte, all opaque), in number order.
// Read through ScreenInk::Argb, which also handles values outside the palette.
inline constexpr std::uint32_t kInkColorArgb[kInkColorCount] = {0xFFFF1E1E, 0xFFFFD60A, 0xFF00C853, 0xFF0A6CFF,
                                                                0xFF000000, 0xFFFFFFFF, 0xFFFF8C00, 0xFF8E44EC,
                                                                0xFFFF4FA3, 0xFF00C8E6, 0xFF8B5A2B, 0xFF8C8C8C};

template <>
struct EnumMembers<InkColor> {
  static constexpr std::pair<InkColor, std::string_view> All[] = {
      {InkColor::Red, "Red"},       {InkColor::Yellow, "Yellow"}, {InkColor::Green, "Green"},
      {InkColor::Blue, "Blue"},     {InkColor::Black, "Black"},   {InkColor::White, "White"},
      {InkColor::Orange, "Orange"}, {InkColor::Purple, "Purple"}, {InkColor::Pink, "Pink"},
      {InkColor::Cyan, "Cyan"},     {InkColor::Brown, "Brown"},   {InkColor::Grey, "Grey"}};
};

}  // namespace pelmorant
