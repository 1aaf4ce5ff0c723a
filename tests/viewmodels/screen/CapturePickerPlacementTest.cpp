#include "viewmodels/screen/CapturePickerPlacement.h"

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

TEST(CapturePickerPlacementTest, SizesAndCentresInTheWorkArea) {
  struct Case {
    const char* name;
    PixelRect workArea;
    double scale;
    PixelRect expected;
  } cases[] = {
      // 1350 x 960 at a ratio of 1.5 is clamped to the work area.
      {"clamped at 1.5", {0, 0, 1280, 720}, 1.5, {0, 0, 1280, 720}},
      {"centred at 1", {0, 0, 1920, 1040}, 1.0, {510, 200, 900, 640}},
      {"work area's origin", {1920, 40, 1920, 1040}, 1.0, {2430, 240, 900, 640}},
      {"unknown ratio", {0, 0, 1920, 1040}, 0.0, {510, 200, 900, 640}},
      {"truncated", {0, 0, 3000, 2000}, 1.25, {937, 600, 1125, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CapturePickerPlacement::Place(c.workArea, c.scale), c.expected);
  }
}

}  // namespace
}  // namespace pelmorant
