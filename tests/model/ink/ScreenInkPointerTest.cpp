#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

// The 32 by 32 pen pointer, drawn by hand: 'X' the cross, 'o' its outline, '.' transparent.
// The arms reach 14 pixels from the centre (16, 16) and leave a gap of two pixels around the
// 2 by 2 centre block.
constexpr const char* kPointerPicture[32] = {
    "................................",  // 0
    "..............oooo..............",  // 1
    "..............oXXo..............",  // 2
    "..............oXXo..............",  // 3
    "..............oXXo..............",  // 4
    "..............oXXo..............",  // 5
    "..............oXXo..............",  // 6
    "..............oXXo..............",  // 7
    "..............oXXo..............",  // 8
    "..............oXXo..............",  // 9
    "..............oXXo..............",  // 10
    "..............oXXo..............",  // 11
    "..............oXXo..............",  // 12
    "..............oXXo..............",  // 13
    ".ooooooooooooooooooooooooooooooo",  // 14
    ".oXXXXXXXXXXXXoXXooXXXXXXXXXXXXo",  // 15
    ".oXXXXXXXXXXXXoXXooXXXXXXXXXXXXo",  // 16
    ".ooooooooooooooooooooooooooooooo",  // 17
    "..............oooo..............",  // 18
    "..............oXXo..............",  // 19
    "..............oXXo..............",  // 20
    "..............oXXo..............",  // 21
    "..............oXXo..............",  // 22
    "..............oXXo..............",  // 23
    "..............oXXo..............",  // 24
    "..............oXXo..............",  // 25
    "..............oXXo..............",  // 26
    "..............oXXo..............",  // 27
    "..............oXXo..............",  // 28
    "..............oXXo..............",  // 29
    "..............oXXo..............",  // 30
    "..............oooo..............",  // 31
};

std::vector<std::uint32_t> PointerPictureIn(std::uint32_t cross, std::uint32_t outline) {
  std::vector<std::uint32_t> pixels;
  for (const char* row : kPointerPicture) {
    for (const char mark : std::string(row)) pixels.push_back(mark == 'X' ? cross : mark == 'o' ? outline : 0);
  }
  return pixels;
}

TEST(ScreenInkPointerTest, PictureOfThePenPointer) {
  const struct {
    std::string Name;
    std::uint32_t Argb, Cross, Outline;
  } cases[] = {
      {"opaque black: white outline", 0xFF000000, 0xFF000000, 0xFFFFFFFF},
      {"red: black outline", 0xFFFF1E1E, 0xFFFF1E1E, 0xFF000000},
      {"white: black outline", 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000},
      {"a translucent colour is drawn opaque", 0x800A6CFF, 0xFF0A6CFF, 0xFF000000},
      {"transparent black is not opaque black", 0x00000000, 0xFF000000, 0xFF000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto pixels = ScreenInk::CursorPixels(c.Argb, 32);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    const auto expected = PointerPictureIn(c.Cross, c.Outline);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_EQ(pixels[i], expected[i]) << "at x = " << i % 32 << ", y = " << i / 32;
    }
  }
}

TEST(ScreenInkPointerTest, SmallPointersHaveShorterArms) {
  // Size 12: centre 6, arms reach 4 pixels from it (two pixels past the gap).
  const char* picture[12] = {"............", "....oooo....", "....oXXo....", "....oXXo....",
                             ".ooooooooooo", ".oXXoXXooXXo", ".oXXoXXooXXo", ".ooooooooooo",
                             "....oooo....", "....oXXo....", "....oXXo....", "....oooo...."};
  const auto pixels = ScreenInk::CursorPixels(0xFF8C8C8C, 12);
  ASSERT_EQ(pixels.size(), 144u);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const char mark = picture[i / 12][i % 12];
    EXPECT_EQ(pixels[i], mark == 'X'   ? 0xFF8C8C8C
                         : mark == 'o' ? 0xFF000000
                                       : 0u)
        << "at x = " << i % 12 << ", y = " << i / 12;
  }
  EXPECT_TRUE(ScreenInk::CursorPixels(0xFF000000, 0).empty());
  EXPECT_TRUE(ScreenInk::CursorPixels(0xFF000000, -4).empty());
}

}  // namespace
}  // namespace pelmorant
