/*
 * Holds the fixed colour tables of the skins and the arithmetic that flattens a translucent
 * colour. For picks one of six tables by style and darkness, Over blends a colour into an opaque
 * one, and RailColors hands out one table of rail tints that doesn't depend on the skin.
 */
#include "viewmodels/shell/SkinPalette.h"

#include "model/core/Rounding.h"

namespace pelmorant {

// The colours in member order: Background, Surface, Surface2, Border, Text, Muted, Selected,
// Accent, OnAccent, Blobs, Scrim.
// clang-format off
SkinPalette SkinPalette::For(std::int32_t style, bool dark) {
  if (style == kGlass) {
    if (dark) {
      return {0xFF0A0B10, 0x801C1E28, 0x12FFFFFF, 0x24FFFFFF, 0xFFF2F3F7, 0xFFB4B8C4,
              0x384D9FFF, 0xFF4D9FFF, 0xFF0B0D12, {0x8C3B4BFF, 0x66FF5FA2, 0x4018C9B5}, 0x99000000};
    }
    return {0xFFE9ECF4, 0x80FFFFFF, 0xA6FFFFFF, 0xD9FFFFFF, 0xFF1C1C21, 0xFF4A4A55,
            0x240A6CFF, 0xFF0A6CFF, 0xFFFFFFFF, {0x997FB2FF, 0x99FFB3D1, 0x80B9F0E6}, 0x99000000};
  }
  if (style == kFrost) {
    if (dark) {
      return {0xFF101218, 0x9E242630, 0x0FFFFFFF, 0x1AFFFFFF, 0xFFEEF0F4, 0xFFAEB3BF,
              0x2E64A0FF, 0xFF64A0FF, 0xFF0B0D12, {0x732B4C7E, 0x663E2B6E, 0x4C1E5A55}, 0x99000000};
    }
    return {0xFFE9ECF4, 0x94FFFFFF, 0xBFFFFFFF, 0xE6FFFFFF, 0xFF1C1C21, 0xFF4A4A55,
            0x1F0A6CFF, 0xFF0A6CFF, 0xFFFFFFFF, {0x8CA9C8FF, 0x80E3D4FF, 0x73CDEFE8}, 0x99000000};
  }
  // Reached by kSolid and by numbers not matched above, so For has no failure case. The surfaces
  // here are already opaque.
  if (dark) {
    return {0xFF0E1014, 0xFF161920, 0xFF1D2129, 0xFF262B35, 0xFFE8EAEE, 0xFF9AA1AD,
            0xFF1F2430, 0xFF5B8CFF, 0xFF0B0D12, {}, 0x99000000};
  }
  return {0xFFEEF0F5, 0xFFFFFFFF, 0xFFF3F5F9, 0xFFE1E4EB, 0xFF15171C, 0xFF5A6070,
          0xFFEDF2FF, 0xFF2F6BEB, 0xFFFFFFFF, {}, 0x99000000};
}
// clang-format on

ArgbColor SkinPalette::Over(ArgbColor top, ArgbColor bottom) {
  // The bottom colour's own alpha is not read; it counts as opaque. White at alpha 0x80 over black
  // gives a = 128/255 and 128 in each channel: 0xFF808080.
  const double a = static_cast<double>(top >> 24) / 255.0;
  ArgbColor result = 0xFF000000;
  for (const int shift : {16, 8, 0}) {
    const double t = static_cast<double>((top >> shift) & 0xFF);
    const double b = static_cast<double>((bottom >> shift) & 0xFF);
    // A weighted mean of two values from 0 to 255 stays in that range, so a channel can't spill
    // into its neighbour when it is OR-ed in.
    result |= static_cast<ArgbColor>(RoundHalfEven(t * a + (1.0 - a) * b)) << shift;
  }
  return result;
}

const std::array<RailColor, 9>& SkinPalette::RailColors() {
  // Built once, on the first call, so the returned reference stays valid. RailChipLook::For reads
  // the rows by index; moving one gives its tint to another item.
  static const std::array<RailColor, 9> colors = {{
      {0xFFFFB340, 0xFFFF8A00, 0xFFC25E00},  // Clips
      {0xFFC77DFF, 0xFF8E44EC, 0xFF7B2FD6},  // Overlays
      {0xFF5AC8FA, 0xFF0A84FF, 0xFF0062CC},  // Camera
      {0xFFFF7A70, 0xFFE5372B, 0xFFC4291E},  // Recording
      {0xFFFF8AD8, 0xFFE0409F, 0xFFB82E80},  // Video
      {0xFF5EEAD4, 0xFF14B8A6, 0xFF0F8A7E},  // Photo
      {0xFFA5B4FC, 0xFF6366F1, 0xFF4F46E5},  // Text
      {0xFF5EE0A0, 0xFF1FB86A, 0xFF13894E},  // Present
      {0xFFA1A1AA, 0xFF636370, 0xFF55555F},  // Settings
  }};
  return colors;
}

}  // namespace pelmorant
