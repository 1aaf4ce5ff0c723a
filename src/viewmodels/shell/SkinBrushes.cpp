/*
 * Turns a SkinPalette into the colours the windows draw with: either the desktop's high-contrast
 * colours stand in for the palette, or the palette passes through, its surface flattened when the
 * skin isn't translucent.
 */
#include "viewmodels/shell/SkinBrushes.h"

namespace pelmorant {

SkinBrushes SkinBrushes::For(std::int32_t style, bool dark, const std::optional<HighContrastColors>& highContrast) {
  const SkinPalette palette = SkinPalette::For(style, dark);
  if (highContrast) {
    const HighContrastColors& c = *highContrast;
    // The values are positional, so they must follow SkinBrushes' member order; a swapped pair of
    // colours would still compile. Just the scrim's alpha comes from the palette: 0x99000000 >> 24
    // gives 0x99.
    return {c.Window,
            c.Window,
            c.Window,
            c.WindowText,
            c.WindowText,
            c.WindowText,
            c.Highlight,
            c.Highlight,
            c.Highlight,
            c.HighlightText,
            WithAlpha(c.Window, palette.Scrim >> 24),
            false,
            {}};
  }
  // One flag drives the surface, the blobs and Glassy itself, so a see-through surface can't occur
  // without a backdrop to show behind it.
  const bool glassy = style == SkinPalette::kGlass || style == SkinPalette::kFrost;
  return {palette.Background,
          glassy ? palette.Surface : SkinPalette::Over(palette.Surface, palette.Background),
          palette.Surface2,
          palette.Border,
          palette.Text,
          palette.Muted,
          palette.Selected,
          palette.Accent,
          WithAlpha(palette.Accent, kAccentHoverAlpha),
          palette.OnAccent,
          palette.Scrim,
          glassy,
          glassy ? palette.Blobs : std::vector<ArgbColor>{}};
}

}  // namespace pelmorant
