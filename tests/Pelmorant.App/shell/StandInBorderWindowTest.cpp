#include "Pelmorant.App/shell/StandInBorderWindow.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QWindow>
#include <memory>
#include <stdexcept>

#include "Pelmorant.App/shell/StandInBorderTestKit.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

using testing::FakeCaptureExclusion;

// Thickness is 5 * dpi / 96, rounded, and at least 1. So 144 gives 7.5 and becomes 8, 120 gives
// 6.25 and becomes 6, and 0 is raised to 1.
TEST(StandInBorderWindowTest, TheFrameIsFivePixelsAt96DpiScaledAndRoundedHalvesToEven) {
  struct Case {
    double Dpi;
    int Thickness;
  };
  for (const Case& c : {Case{96, 5}, Case{144, 8}, Case{120, 6}, Case{72, 4}, Case{192, 10}, Case{10, 1}, Case{0, 1}})
    EXPECT_EQ(StandInBorderWindow::Thickness(c.Dpi), c.Thickness) << c.Dpi;
}

TEST(StandInBorderWindowTest, EachDisplayGetsAFrameOfItsOwnThicknessAndShowingTwiceMakesOneSet) {
  EnsureGuiApplication();
  auto exclusion = std::make_shared<FakeCaptureExclusion>();
  StandInBorderWindow border(exclusion, [] {
    return std::vector<StandInBorderWindow::Display>{{QRect(0, 0, 800, 600), 96}, {QRect(800, 0, 640, 480), 144}};
  });
  EXPECT_FALSE(border.Shown());
  border.Hide();  // hiding a hidden border does nothing
  border.Show();
  border.Show();
  ASSERT_EQ(border.Frames().size(), 2u);
  EXPECT_EQ(exclusion->asked.size(), 2u) << "every frame is kept out of shares";

  const QWindow& first = *border.Frames()[0];
  EXPECT_EQ(first.geometry(), QRect(0, 0, 800, 600));
  EXPECT_EQ(first.title(), "Pelmorant Stand-In border");
  EXPECT_TRUE(first.isVisible());
  EXPECT_TRUE(first.flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(first.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(first.flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(first.flags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(first.flags().testFlag(Qt::Tool));
  // The mask leaves only a ring: 5 pixels off each side of 800 by 600 cuts out a hole of 790 by
  // 590.
  EXPECT_EQ(first.mask(), QRegion(0, 0, 800, 600).subtracted(QRegion(5, 5, 790, 590)));
  const QWindow& second = *border.Frames()[1];
  EXPECT_EQ(second.geometry(), QRect(800, 0, 640, 480));
  // Masks use the window's own coordinates, so this one starts at 0 although the window stands at
  // x = 800.
  EXPECT_EQ(second.mask(), QRegion(0, 0, 640, 480).subtracted(QRegion(8, 8, 624, 464)));

  border.Hide();
  EXPECT_FALSE(border.Shown());
  EXPECT_TRUE(border.Frames().empty());
}

TEST(StandInBorderWindowTest, WhereFramesCannotBeKeptOutOfSharesNothingIsShown) {
  EnsureGuiApplication();
  for (const bool real : {false, true}) {
    // The real exclusion is expected to refuse where the tests run, just as the fake one does.
    StandInBorderWindow border(real ? CreateCaptureExclusion() : std::make_shared<FakeCaptureExclusion>(false));
    try {
      border.Show();
      ADD_FAILURE() << "shown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Could not keep the Stand-In border out of screen shares, so it is not shown");
    }
    EXPECT_FALSE(border.Shown());
  }
}

}  // namespace
}  // namespace pelmorant
