#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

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
  Click("RailCollapse");
  EXPECT_FALSE(vm.RailCompact()) << "held compact by the height, the button does nothing";
  Resize(900);
  EXPECT_FALSE(IconsOnly());
  Click("RailCollapse");
  EXPECT_TRUE(vm.RailCompact());
  EXPECT_TRUE(vm.Preferences()->RailCompact);
  EXPECT_TRUE(IconsOnly());
  EXPECT_EQ(CollapseText(), "Show labels");
  Settle();
  const QImage picture = window_->Window().grabWindow();
  if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
    picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/main-window-compact-rail.png"));
  }
  Click("RailCollapse");
  EXPECT_FALSE(vm.RailCompact());
  EXPECT_FALSE(IconsOnly());
}

TEST_F(MainWindowRailTest, TheRailFollowsTheSavedCompactChoiceOnAttach) {
  Attached(R"({"railCompact": true})");
  Resize(900);
  EXPECT_TRUE(IconsOnly());
  EXPECT_EQ(CollapseText(), "Show labels");
}

}  // namespace
}  // namespace pelmorant
