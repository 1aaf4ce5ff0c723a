/*
 * Checks the last step from a skin's palette to the colours that are drawn. SkinBrushes::For takes
 * a style, a brightness and optional high contrast colours: without them it passes the palette on
 * and adds a hover accent and the glassy flag, with them the desktop's colours replace the skin's.
 * RailChipLook::For does the like for the chips of the rail, picking from a colour triple per
 * item. Colours are ARGB, with alpha in the top byte.
 */
#include "viewmodels/shell/SkinBrushes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "viewmodels/shell/RailChipLook.h"

namespace pelmorant {
namespace {

// In order: window, text, highlight and text on the highlight, as the expected brushes below use
// them. The last differs from the first by one, so that swapping the two would fail a test.
constexpr HighContrastColors kSkinTestContrast = {0xFF000000, 0xFFFFFF00, 0xFF1AEBFF, 0xFF000001};

// The surface and hover accent are spelled out, while the other colours are taken from the
// palette, whose values have their own test. The hover accent keeps the accent's colour and
// changes the alpha only: 0xFF2F6BEB becomes 0xE62F6BEB.
TEST(SkinBrushesTest, EachSkinGivesItsPaletteWithTheSurfaceAsDrawn) {
  struct Case {
    std::int32_t Style;
    bool Dark;
    ArgbColor Surface;      // as drawn
    ArgbColor AccentHover;  // the accent at alpha E6
    bool Glassy;
  };
  const Case cases[] = {
      {SkinPalette::kSolid, false, 0xFFFFFFFF, 0xE62F6BEB, false},
      {SkinPalette::kSolid, true, 0xFF161920, 0xE65B8CFF, false},
      // A translucent skin draws its surface at its own alpha over the backdrop.
      {SkinPalette::kGlass, false, 0x80FFFFFF, 0xE60A6CFF, true},
      {SkinPalette::kGlass, true, 0x801C1E28, 0xE64D9FFF, true},
      {SkinPalette::kFrost, false, 0x94FFFFFF, 0xE60A6CFF, true},
      {SkinPalette::kFrost, true, 0x9E242630, 0xE664A0FF, true},
  };
  for (const Case& c : cases) {
    const SkinPalette palette = SkinPalette::For(c.Style, c.Dark);
    // An empty optional means that high contrast is off.
    const SkinBrushes brushes = SkinBrushes::For(c.Style, c.Dark, std::nullopt);
    SCOPED_TRACE(::testing::Message() << "style " << c.Style << " dark " << c.Dark);
    const SkinBrushes expected = {palette.Background,
                                  c.Surface,
                                  palette.Surface2,
                                  palette.Border,
                                  palette.Text,
                                  palette.Muted,
                                  palette.Selected,
                                  palette.Accent,
                                  c.AccentHover,
                                  palette.OnAccent,
                                  palette.Scrim,
                                  c.Glassy,
                                  c.Glassy ? palette.Blobs : std::vector<ArgbColor>{}};
    EXPECT_EQ(brushes, expected);
  }
}

// All six pairs of style and brightness must give the same result. Even Glass and Frost lose their
// translucency and blobs, so nothing shows through behind the text.
TEST(SkinBrushesTest, HighContrastTakesTheDesktopsColoursInEverySkin) {
  for (const std::int32_t style : {SkinPalette::kSolid, SkinPalette::kGlass, SkinPalette::kFrost}) {
    for (const bool dark : {false, true}) {
      const SkinBrushes brushes = SkinBrushes::For(style, dark, kSkinTestContrast);
      SCOPED_TRACE(::testing::Message() << "style " << style << " dark " << dark);
      const SkinBrushes expected = {0xFF000000,
                                    0xFF000000,
                                    0xFF000000,
                                    0xFFFFFF00,
                                    0xFFFFFF00,
                                    0xFFFFFF00,
                                    0xFF1AEBFF,
                                    0xFF1AEBFF,
                                    0xFF1AEBFF,
                                    0xFF000001,
                                    // The window colour at the scrim's alpha.
                                    0x99000000,
                                    false,
                                    {}};
      EXPECT_EQ(brushes, expected);
    }
  }
}

// A black window gives 0x99000000, which is also the ordinary scrim and so proves little. With
// white, the colour must come from the window and the alpha from the scrim: 0x99FFFFFF.
TEST(SkinBrushesTest, HighContrastScrimKeepsTheScrimsAlphaOverAnyWindowColour) {
  const HighContrastColors white = {0xFFFFFFFF, 0xFF000000, 0xFF600000, 0xFFFFFFFF};
  EXPECT_EQ(SkinBrushes::For(SkinPalette::kSolid, false, white).Scrim, 0x99FFFFFF);
}

TEST(RailChipLookTest, FrostTintsEachChipLightlyWithItsRailColour) {
  // The values 1, 2 and 3 stand in for text, muted and accent, so a result shows at once which
  // argument it came from.
  const auto dark = RailChipLook::For(SkinPalette::kFrost, true, false, 1, 2, 3);
  // Clips: its first tint at alpha 41 in dark, its third at alpha 31 in light.
  EXPECT_EQ(dark[0].Top, 0x29FFB340u);
  // Top and bottom are equal: Frost has a flat tint where Glass has a gradient.
  EXPECT_EQ(dark[0].Bottom, 0x29FFB340u);
  // White at alpha 2E, which is not the dark Frost palette's own Border, white at alpha 1A.
  EXPECT_EQ(dark[0].Border, 0x2EFFFFFFu);
  // The icon has the chip's tint made opaque: 0x29FFB340 becomes 0xFFFFB340.
  EXPECT_EQ(dark[0].Icon, 0xFFFFB340u);
  EXPECT_EQ(dark[0].BorderWidth, 1);
  const auto light = RailChipLook::For(SkinPalette::kFrost, false, false, 1, 2, 3);
  EXPECT_EQ(light[0].Top, 0x1FC25E00u);
  EXPECT_EQ(light[0].Border, 0xE6FFFFFFu);
  EXPECT_EQ(light[0].Icon, 0xFFC25E00u);
  EXPECT_EQ(light[8].Top, 0x1F55555Fu);  // Settings
  // Only the label tells a chosen item apart.
  EXPECT_EQ(light[0].IconSelected, light[0].Icon);
  // Muted when idle, the text colour when chosen.
  EXPECT_EQ(light[0].Label, 2u);
  EXPECT_EQ(light[0].LabelSelected, 1u);
}

TEST(RailChipLookTest, EachStyleAndHighContrastDrawTheChipsTheirOwnWay) {
  struct Case {
    std::int32_t Style;
    bool HighContrast;
    RailChipLook Camera;  // the third item; text 1, muted 2, accent 3
  };
  // The columns are top, bottom, border, border width, icon, chosen icon, label and chosen label.
  // Solid draws no chip and marks the choice with the accent, 3. Glass runs from the first to the
  // second colour of the camera triple under a white icon. High contrast drops the chip in all
  // three styles and uses the text colour, 1, throughout.
  const Case cases[] = {
      {SkinPalette::kSolid, false, {0, 0, 0, 0, 2, 3, 2, 3}},
      {SkinPalette::kGlass, false, {0xFF5AC8FA, 0xFF0A84FF, 0x73FFFFFF, 0.5, 0xFFFFFFFF, 0xFFFFFFFF, 2, 1}},
      {SkinPalette::kSolid, true, {0, 0, 0, 0, 1, 1, 1, 1}},
      {SkinPalette::kGlass, true, {0, 0, 0, 0, 1, 1, 1, 1}},
      {SkinPalette::kFrost, true, {0, 0, 0, 0, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RailChipLook::For(c.Style, true, c.HighContrast, 1, 2, 3)[2], c.Camera)
        << "style " << c.Style << " high contrast " << c.HighContrast;
  }
}

}  // namespace
}  // namespace pelmorant
