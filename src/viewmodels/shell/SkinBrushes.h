#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "viewmodels/shell/SkinPalette.h"

namespace pelmorant {

// The desktop's high-contrast colours (its palette's window, window text, highlight and
// highlighted text).
struct HighContrastColors {
  ArgbColor Window = 0;
  ArgbColor WindowText = 0;
  ArgbColor Highlight = 0;
  ArgbColor HighlightText = 0;
};

// The eleven colours the windows draw with, for one skin or for high contrast.
struct SkinBrushes {
  ArgbColor Background = 0;
  // The surface as drawn: over the backdrop when Glassy, else made opaque over the background.
  ArgbColor Surface = 0;
  ArgbColor Surface2 = 0;
  ArgbColor Border = 0;
  ArgbColor Text = 0;
  ArgbColor Muted = 0;
  ArgbColor Selected = 0;
  ArgbColor Accent = 0;
  ArgbColor AccentHover = 0;
  ArgbColor OnAccent = 0;
  ArgbColor Scrim = 0;
  // A translucent skin: the backdrop with its blobs shows behind the surfaces.
  bool Glassy = false;
  // The backdrop's blob colours (none unless Glassy).
  std::vector<ArgbColor> Blobs;

  friend bool operator==(const SkinBrushes&, const SkinBrushes&) = default;

  // The accent under the pointer: the accent at this alpha.
  static constexpr ArgbColor kAccentHoverAlpha = 0xE6;

  // The skin `style` (a SkinPalette style), light or `dark`; with `highContrast`, the desktop's
  // colours instead.
  static SkinBrushes For(std::int32_t style, bool dark, const std::optional<HighContrastColors>& highContrast);
};

// `colour` with its alpha replaced by `alpha`.
constexpr ArgbColor WithAlpha(ArgbColor colour, ArgbColor alpha) { return (colour & 0x00FFFFFF) | (alpha << 24); }

}  // namespace pelmorant
