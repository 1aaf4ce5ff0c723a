/*
 * Resizes the offscreen main window and reads its elements' properties back to check when the rail
 * drops to icons, what its collapse button says and when the bars move beside it. The window's
 * height and the saved choice both decide iconsOnly, so the tests attach a view model and then
 * vary one while the other is known. Reads come after Settle, since a resize can leave bindings
 * and events queued.
 */
#include <gtest/gtest.h>

#include "Pelmorant.App/windows/MainWindowScene.h"

namespace pelmorant {
namespace {

class MainWindowRailTest : public testing::MainWindowScene {
 protected:
  void Resize(int height) const {
    window_->Window().resize(1280, height);
    Settle();
  }
  bool IconsOnly() const { return Read("Rail", "iconsOnly").toBool(); }
  QString CollapseText() const { return Read("RailCollapse", "label").toString(); }
};

TEST_F(MainWindowRailTest, AShortWindowShowsIconsOnlyUntilItIsTallerAndTheUsersChoiceIsSaved) {
  MainViewModel& vm = Attached();
  Resize(900);
  EXPECT_FALSE(IconsOnly());
  EXPECT_EQ(CollapseText(), "Show icons only");
  Resize(500);
  EXPECT_TRUE(IconsOnly());
  EXPECT_EQ(CollapseText(), "Labels show when the window is taller");
  // This click must not be remembered for later: at 900 the labels are back without another click.
  Click("RailCollapse");
  EXPECT_FALSE(vm.RailCompact()) << "held compact by the height, the button does nothing";
  Resize(900);
  EXPECT_FALSE(IconsOnly());
  Click("RailCollapse");
  EXPECT_TRUE(vm.RailCompact());
  EXPECT_TRUE(vm.Preferences()->RailCompact);
  EXPECT_TRUE(IconsOnly());
  EXPECT_EQ(CollapseText(), "Show labels");
  Picture("main-window-compact-rail");
  Click("RailCollapse");
  EXPECT_FALSE(vm.RailCompact());
  EXPECT_FALSE(IconsOnly());
}

TEST_F(MainWindowRailTest, TheBarsMoveBesideTheRailOnlyWhenEvenItsIconsDoNotFitBelowThem) {
  MainViewModel& vm = Attached();
  // After the layout passes that moving the bars brings.
  const auto beside = [this] {
    // grabWindow lays the scene out and Settle handles what that queued. One pass is not enough,
    // because bars that moved change the layout again.
    for (int pass = 0; pass < 2; ++pass) {
      Window().grabWindow();
      Settle();
    }
    return Read("MainContent", "barsBeside").toBool();
  };
  const auto barsLeft = [this] { return Item("BarStack")->mapToScene(QPointF()).x(); };
  Resize(900);
  EXPECT_FALSE(beside());
  EXPECT_LT(barsLeft(), Item("Rail")->width()) << "the bars span the window above the rail";
  Resize(670);
  EXPECT_TRUE(IconsOnly()) << "labels do not fit";
  EXPECT_FALSE(beside()) << "icons still fit below the bars";

  // Notices make the bars taller than the icons leave room for.
  vm.ShowError("Something broke.");
  for (const char* bar : {"CameraHint", "SystemNotice"}) Item(bar)->setProperty("open", true);
  EXPECT_TRUE(beside());
  Window().grabWindow();
  EXPECT_GE(barsLeft(), Item("Rail")->width()) << "the bars moved beside the rail";
  EXPECT_EQ(Item("Rail")->mapToScene(QPointF()).y(), Item("MainContent")->mapToScene(QPointF()).y())
      << "the rail takes the full height";
  Picture("main-window-bars-beside-rail");

  // The error and both notices go while the height stays 670, so the bars' own height is what
  // brings them back above the rail.
  vm.SetErrorMessage(std::nullopt);
  for (const char* bar : {"CameraHint", "SystemNotice"}) Item(bar)->setProperty("open", false);
  EXPECT_FALSE(beside()) << "the icons fit below the shorter bars again";
  EXPECT_LT(barsLeft(), Item("Rail")->width());
}

TEST_F(MainWindowRailTest, TheRailFollowsTheSavedCompactChoiceOnAttach) {
  // The JSON is on disk before the view model initialises, and 900 is tall enough for labels, so
  // the icons can only come from the saved choice.
  Attached(R"({"railCompact": true})");
  Resize(900);
  EXPECT_TRUE(IconsOnly());
  EXPECT_EQ(CollapseText(), "Show labels");
}

}  // namespace
}  // namespace pelmorant
