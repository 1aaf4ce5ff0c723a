/*
 * Pins the colour tables that the skins are built from, so that a changed digit fails by name and
 * column. The expected values stand in two tables with the same six columns, one for single
 * colours and one for the blob lists, and a single loop compares both with SkinPalette::For. The
 * mixing of a translucent colour over another and the triples for the rail are checked apart.
 */
#include "viewmodels/shell/SkinPalette.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pelmorant {
namespace {

// The six palettes member by member, in the columns Solid light, Solid dark, Glass light,
// Glass dark, Frost light, Frost dark.
struct SkinPaletteMemberRow {
  std::string Name;
  // A pointer to member lets one loop read any colour of a palette, so a new colour needs only a
  // new row.
  ArgbColor SkinPalette::*Member;
  std::array<ArgbColor, 6> Colors;
};

const std::vector<SkinPaletteMemberRow> kSkinPaletteRows = {
    {"Background", &SkinPalette::Background, {0xFFEEF0F5, 0xFF0E1014, 0xFFE9ECF4, 0xFF0A0B10, 0xFFE9ECF4, 0xFF101218}},
    {"Surface", &SkinPalette::Surface, {0xFFFFFFFF, 0xFF161920, 0x80FFFFFF, 0x801C1E28, 0x94FFFFFF, 0x9E242630}},
    {"Surface2", &SkinPalette::Surface2, {0xFFF3F5F9, 0xFF1D2129, 0xA6FFFFFF, 0x12FFFFFF, 0xBFFFFFFF, 0x0FFFFFFF}},
    {"Border", &SkinPalette::Border, {0xFFE1E4EB, 0xFF262B35, 0xD9FFFFFF, 0x24FFFFFF, 0xE6FFFFFF, 0x1AFFFFFF}},
    {"Text", &SkinPalette::Text, {0xFF15171C, 0xFFE8EAEE, 0xFF1C1C21, 0xFFF2F3F7, 0xFF1C1C21, 0xFFEEF0F4}},
    {"Muted", &SkinPalette::Muted, {0xFF5A6070, 0xFF9AA1AD, 0xFF4A4A55, 0xFFB4B8C4, 0xFF4A4A55, 0xFFAEB3BF}},
    {"Selected", &SkinPalette::Selected, {0xFFEDF2FF, 0xFF1F2430, 0x240A6CFF, 0x384D9FFF, 0x1F0A6CFF, 0x2E64A0FF}},
    {"Accent", &SkinPalette::Accent, {0xFF2F6BEB, 0xFF5B8CFF, 0xFF0A6CFF, 0xFF4D9FFF, 0xFF0A6CFF, 0xFF64A0FF}},
    {"OnAccent", &SkinPalette::OnAccent, {0xFFFFFFFF, 0xFF0B0D12, 0xFFFFFFFF, 0xFF0B0D12, 0xFFFFFFFF, 0xFF0B0D12}},
    {"Scrim", &SkinPalette::Scrim, {0x99000000, 0x99000000, 0x99000000, 0x99000000, 0x99000000, 0x99000000}},
};

// Kept apart from the rows above because a blob list is a vector, not a single colour. The columns
// are the same; the two Solid ones are empty.
const std::array<std::vector<ArgbColor>, 6> kSkinPaletteBlobs = {{
    {},
    {},
    {0x997FB2FF, 0x99FFB3D1, 0x80B9F0E6},
    {0x8C3B4BFF, 0x66FF5FA2, 0x4018C9B5},
    {0x8CA9C8FF, 0x80E3D4FF, 0x73CDEFE8},
    {0x732B4C7E, 0x663E2B6E, 0x4C1E5A55},
}};

TEST(SkinPaletteTest, EachStyleAndBrightnessHasItsColoursAndAnUnknownStyleIsSolid) {
  // Style numbers per column; 7 and -1 are unknown styles and stand for Solid.
  const std::array<std::int32_t, 6> styles = {
      7, -1, SkinPalette::kGlass, SkinPalette::kGlass, SkinPalette::kFrost, SkinPalette::kFrost};
  for (int column = 0; column < 6; ++column) {
    // Light and dark alternate, so odd columns are dark. Reordering the tables would break this.
    const bool dark = column % 2 == 1;
    const SkinPalette palette = SkinPalette::For(styles[column], dark);
    for (const SkinPaletteMemberRow& row : kSkinPaletteRows) {
      // The dot in row.Member binds tighter than the .* operator, so no parentheses are needed.
      EXPECT_EQ(palette.*row.Member, row.Colors[column]) << row.Name << " of column " << column;
    }
    EXPECT_EQ(palette.Blobs, kSkinPaletteBlobs[column]) << "column " << column;
  }
  // The loop reached the Solid columns through 7 and -1 only. These two lines tie kSolid itself to
  // the same colours, and show that an unknown style still follows the brightness.
  EXPECT_EQ(SkinPalette::For(SkinPalette::kSolid, false), SkinPalette::For(7, false));
  EXPECT_EQ(SkinPalette::For(SkinPalette::kSolid, true), SkinPalette::For(-1, true));
  // Guards the comparison itself: an equality that held for any two palettes would pass the lines
  // above.
  EXPECT_NE(SkinPalette::For(SkinPalette::kGlass, true), SkinPalette::For(SkinPalette::kFrost, true));
}

// Each channel is top times a plus bottom times 1 - a, with a the top's alpha over 255. For the
// scrim, 0x99 is 153, so a is 0.6 and white keeps 255 * 0.4 = 102, or 0x66. The bottom's own alpha
// plays no part: 0x40 in the second case still gives 0xFF.
TEST(SkinPaletteTest, OverMixesByTheTopsAlphaAndIsOpaque) {
  struct Case {
    ArgbColor Top, Bottom, Expected;
  };
  const std::vector<Case> cases = {
      {0xFF123456, 0xFFABCDEF, 0xFF123456},  // an opaque top is itself
      {0x00123456, 0x40ABCDEF, 0xFFABCDEF},  // a transparent top leaves the bottom, made opaque
      // Glass light's Surface on its Background: 244.04, 245.54 and 249.52 rounded.
      {0x80FFFFFF, 0xFFE9ECF4, 0xFFF4F6FA},
      {0x99000000, 0xFFFFFFFF, 0xFF666666},  // the scrim on white: 102 exactly
  };
  for (const Case& c : cases) EXPECT_EQ(SkinPalette::Over(c.Top, c.Bottom), c.Expected) << std::hex << c.Top;
}

// Chips find their triple by position, so the order matters as much as the colours. The chip tests
// use all three parts: the first tints Frost in dark and starts the Glass gradient, the second
// ends that gradient, and the third tints Frost in light.
TEST(SkinPaletteTest, RailColorsGiveNineTriplesInTheRailsOrder) {
  const std::array<RailColor, 9> expected = {{
      {0xFFFFB340, 0xFFFF8A00, 0xFFC25E00},
      {0xFFC77DFF, 0xFF8E44EC, 0xFF7B2FD6},
      {0xFF5AC8FA, 0xFF0A84FF, 0xFF0062CC},
      {0xFFFF7A70, 0xFFE5372B, 0xFFC4291E},
      {0xFFFF8AD8, 0xFFE0409F, 0xFFB82E80},
      {0xFF5EEAD4, 0xFF14B8A6, 0xFF0F8A7E},
      {0xFFA5B4FC, 0xFF6366F1, 0xFF4F46E5},
      {0xFF5EE0A0, 0xFF1FB86A, 0xFF13894E},
      {0xFFA1A1AA, 0xFF636370, 0xFF55555F},
  }};
  EXPECT_EQ(SkinPalette::RailColors(), expected);
}

}  // namespace
}  // namespace pelmorant
