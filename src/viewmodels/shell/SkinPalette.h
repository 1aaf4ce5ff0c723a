#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pelmorant {

// One colour as 32-bit ARGB (alpha in the top byte).
using ArgbColor = std::uint32_t;

// The light, main and dark shade of one item of the navigation rail.
struct RailColor {
  ArgbColor Light = 0;
  ArgbColor Main = 0;
  ArgbColor Dark = 0;

  friend bool operator==(const RailColor&, const RailColor&) = default;
};

// The colours of one window skin (an appearance style, light or dark). Value equality, the
// Blobs compared colour by colour.
struct SkinPalette {
  ArgbColor Background = 0;
  ArgbColor Surface = 0;
  ArgbColor Surface2 = 0;
  ArgbColor Border = 0;
  ArgbColor Text = 0;
  ArgbColor Muted = 0;
  ArgbColor Selected = 0;
  ArgbColor Accent = 0;
  ArgbColor OnAccent = 0;
  // The soft coloured shapes behind a translucent skin; none for Solid.
  std::vector<ArgbColor> Blobs;
  ArgbColor Scrim = 0;

  friend bool operator==(const SkinPalette&, const SkinPalette&) = default;

  // The appearance styles; any other number is Solid.
  static constexpr std::int32_t kSolid = 0;
  static constexpr std::int32_t kGlass = 1;
  static constexpr std::int32_t kFrost = 2;

  static SkinPalette For(std::int32_t style, bool dark);

  // `top` laid over `bottom`: each channel top x a + (1 - a) x bottom with a = top's alpha / 255,
  // rounded halves to even; the result is opaque.
  static ArgbColor Over(ArgbColor top, ArgbColor bottom);

  // One triple per rail item in the rail's order: Clips, Overlays, Camera, Recording, Video,
  // Photo, Text, Present, Settings.
  static const std::array<RailColor, 9>& RailColors();
};

}  // namespace pelmorant
