/*
 * Builds the looks of the nine rail items in one pass. High contrast settles an item outright;
 * otherwise ChipOf picks fill, rim and icon colours by skin, and For adds the label colours
 * afterwards.
 */
#include "viewmodels/shell/RailChipLook.h"

#include "viewmodels/shell/SkinBrushes.h"

namespace pelmorant {
namespace {

constexpr ArgbColor kRailChipWhite = 0xFFFFFFFF;

RailChipLook ChipOf(std::int32_t style, bool dark, const RailColor& tint, ArgbColor muted, ArgbColor accent) {
  if (style == SkinPalette::kGlass) {
    return {tint.Light, tint.Main, RailChipLook::kGlassBorder, 0.5, kRailChipWhite, kRailChipWhite};
  }
  if (style == SkinPalette::kFrost) {
    // Dark takes the tint's light shade and light its dark one. Clips in dark fills with
    // 0x29FFB340 under an opaque 0xFFFFB340 icon, so chip and icon share a hue.
    const ArgbColor shade = dark ? tint.Light : tint.Dark;
    const ArgbColor fill =
        WithAlpha(shade, dark ? RailChipLook::kFrostDarkFillAlpha : RailChipLook::kFrostLightFillAlpha);
    return {fill, fill, dark ? RailChipLook::kFrostDarkBorder : RailChipLook::kFrostLightBorder, 1, shade, shade};
  }
  // Solid, or an unknown style number: no fill and a zero-width border leave no chip, so selection
  // shows in the icon turning from muted to accent.
  return {0, 0, 0, 0, muted, accent};
}

}  // namespace

std::array<RailChipLook, 9> RailChipLook::For(std::int32_t style, bool dark, bool highContrast, ArgbColor text,
                                              ArgbColor muted, ArgbColor accent) {
  std::array<RailChipLook, 9> looks;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    if (highContrast) {
      looks[i] = {0, 0, 0, 0, text, text, text, text};
      continue;
    }
    looks[i] = ChipOf(style, dark, SkinPalette::RailColors()[i], muted, accent);
    looks[i].Label = muted;
    // In Solid a chosen item's label takes the accent like its icon; else the text colour.
    looks[i].LabelSelected = style == SkinPalette::kGlass || style == SkinPalette::kFrost ? text : accent;
  }
  return looks;
}

}  // namespace pelmorant
