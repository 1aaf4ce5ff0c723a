#include "platform/screen/CursorBlend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/BgraPixels.h"

namespace pelmorant {
namespace {

TEST(CursorBlendTest, LaysThePremultipliedCursorOverThePictureClipped) {
  struct Case {
    const char* Name;
    std::uint32_t Cursor;  // premultiplied 0xAARRGGBB
    std::int32_t Left, Top;
    std::uint32_t AtOrigin, AtCorner;  // the picture's pixels (0, 0) and (3, 3) after it, 0xRRGGBB
  };
  // A 4 x 4 grey picture under a 2 x 2 cursor of one colour.
  const std::vector<Case> cases = {
      {"opaque red at the corner", 0xFFFF0000, 0, 0, 0xFF0000, 0x808080},
      {"transparent", 0x00000000, 0, 0, 0x808080, 0x808080},
      {"half black", 0x80000000, 0, 0, 0x404040, 0x808080},
      {"half white", 0x80808080, 0, 0, 0xC0C0C0, 0x808080},
      {"hanging off the top left", 0xFF0000FF, -1, -1, 0x0000FF, 0x808080},
      {"hanging off the bottom right", 0xFF00FF00, 3, 3, 0x808080, 0x00FF00},
      {"wholly outside", 0xFF00FF00, 4, -2, 0x808080, 0x808080},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bgra(4 * 4 * 4, 0x80);
    for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
    const std::vector<std::uint32_t> cursor(4, c.Cursor);
    BlendCursor(bgra, 4, 4, CursorPicture{cursor, 2, 2}, c.Left, c.Top);
    EXPECT_EQ(testing::BgraColourAt(bgra, 4, 0, 0), c.AtOrigin) << c.Name;
    EXPECT_EQ(testing::BgraColourAt(bgra, 4, 3, 3), c.AtCorner) << c.Name;
    for (std::size_t i = 3; i < bgra.size(); i += 4) ASSERT_EQ(bgra[i], 255) << c.Name;
  }
}

}  // namespace
}  // namespace pelmorant
