/*
 * Checks where the rewrite window is put for given screens, source window, pointer and size, with
 * expected rectangles worked out by hand.
 */
#include "viewmodels/text/RewriteWindowPlace.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelmorant {
namespace {

// Two screens side by side: 1920x1080 with a 40-pixel panel at its top, then 1280x1024 to its right.
const std::vector<RewriteScreen> kScreens = {{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}},
                                             {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}};

TEST(RewriteWindowPlaceTest, CentredAndCappedOnTheScreenOfTheSourceOrThePointer) {
  const struct Case {
    const char* Name;
    std::vector<RewriteScreen> Screens;
    // Its centre picks the screen: 1800 + 400 / 2 = 2000 lies on the second one, though the left
    // edge is on the first. Only without a source does the pointer decide.
    std::optional<PixelRect> Source;
    std::int32_t PointerX, PointerY, Width, Height;
    // Centred in the usable area, not the whole screen: x is (1920 - 600) / 2 = 660 and y is 40 +
    // (1040 - 700) / 2 = 210. Without screens the size is kept at the origin.
    PixelRect Placed;
  } cases[] = {
      {"source on the first screen", kScreens, PixelRect{100, 100, 400, 300}, 3000, 500, 600, 700,
       {660, 210, 600, 700}},
      {"source centre on the second", kScreens, PixelRect{1800, 100, 400, 300}, 10, 10, 600, 700,
       {2260, 162, 600, 700}},
      {"source mostly off every screen, nearest the second", kScreens, PixelRect{3100, 2000, 400, 300}, 10, 10, 480,
       260, {2320, 382, 480, 260}},
      {"no source: the pointer's screen", kScreens, std::nullopt, 2500, 900, 480, 260, {2320, 382, 480, 260}},
      {"no source, pointer off screen: the nearest", kScreens, std::nullopt, -50, 300, 480, 260,
       {720, 430, 480, 260}},
      {"taller than the usable area: capped", kScreens, PixelRect{100, 100, 400, 300}, 0, 0, 600, 1200,
       {660, 40, 600, 1040}},
      {"no screens", {}, PixelRect{100, 100, 400, 300}, 0, 0, 600, 700, {0, 0, 600, 700}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceRewriteWindow(c.Screens, c.Source, c.PointerX, c.PointerY, c.Width, c.Height), c.Placed) << c.Name;
  }
}

}  // namespace
}  // namespace pelmorant
