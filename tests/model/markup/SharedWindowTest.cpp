#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "model/markup/SharedWindow.h"

namespace pelmorant {
namespace {

TEST(SharedWindowTest, CoveredWhenHalfOfTheSamplesLieUnderOtherWindows) {
  const InkRect window{100, 50, 320, 160};
  const struct {
    const char* Case;
    std::vector<InkRect> Others;
    bool Expected;
  } cases[] = {
      {"none", {}, false},
      {"left half", {{100, 50, 160, 160}}, true},
      {"left 7/16", {{100, 50, 140, 160}}, false},
      {"two quarters", {{100, 50, 160, 80}, {260, 130, 160, 80}}, true},
      {"beside", {{420, 50, 100, 160}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SharedWindow::Covered(window, c.Others), c.Expected) << c.Case;
}

TEST(SharedWindowTest, OnSurfaceIsTheWindowRelativeToTheSurfaceUnlessHidden) {
  const InkRect surface{1920, 0, 1920, 1080};
  const std::vector<InkRect> covering = {{1900, 0, 1000, 1000}};
  EXPECT_EQ(SharedWindow::OnSurface({2000, 100, 400, 300}, false, {}, surface),
            std::optional<InkRect>(InkRect{80, 100, 400, 300}));
  EXPECT_EQ(SharedWindow::OnSurface({2000, 100, 400, 300}, true, {}, surface), std::nullopt);
  EXPECT_EQ(SharedWindow::OnSurface({2000, 100, 0, 300}, false, {}, surface), std::nullopt);
  EXPECT_EQ(SharedWindow::OnSurface({2000, 100, 400, 300}, false, covering, surface), std::nullopt);
}

TEST(SharedWindowTest, MonitorOfIsTheFirstMonitorHoldingTheCentre) {
  const std::vector<InkRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  const struct {
    InkRect Window;
    std::int32_t Expected;
  } cases[] = {
      {{1800, 100, 400, 300}, 1},   // straddles, centre at 2000 on the second
      {{1720, 100, 400, 300}, 0},   // centre exactly on the shared edge
      {{100, 100, 400, 300}, 0},
      {{5000, 100, 400, 300}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(SharedWindow::MonitorOf(c.Window, monitors), c.Expected) << c.Window.ToString();
}

}  // namespace
}  // namespace pelmorant
