#pragma once

#include <array>
#include <cstdint>

#include "viewmodels/shell/SkinPalette.h"

namespace pelmorant {

// How one navigation rail item draws its icon chip, icon and label in a skin.
struct RailChipLook {
  // The chip's fill from top to bottom (equal for a plain fill; 0 for none).
  ArgbColor Top = 0;
  ArgbColor Bottom = 0;
  ArgbColor Border = 0;
  double BorderWidth = 0;
  ArgbColor Icon = 0;
  ArgbColor IconSelected = 0;
  ArgbColor Label = 0;
  ArgbColor LabelSelected = 0;

  friend bool operator==(const RailChipLook&, const RailChipLook&) = default;

  // Glass chips' rim; Frost chips' fill alpha and rim, dark and light.
  static constexpr ArgbColor kGlassBorder = 0x73FFFFFF;
  static constexpr ArgbColor kFrostDarkFillAlpha = 0x29;
  static constexpr ArgbColor kFrostLightFillAlpha = 0x1F;
  static constexpr ArgbColor kFrostDarkBorder = 0x2EFFFFFF;
  static constexpr ArgbColor kFrostLightBorder = 0xE6FFFFFF;

  // The nine items' looks in rail order for the skin `style`, light or `dark`, whose text,
  // muted and accent colours are given; with `highContrast` the chips are bare and icons and
  // labels take `text`.
  static std::array<RailChipLook, 9> For(std::int32_t style, bool dark, bool highContrast, ArgbColor text,
                                         ArgbColor muted, ArgbColor accent);
};

}  // namespace pelmorant
