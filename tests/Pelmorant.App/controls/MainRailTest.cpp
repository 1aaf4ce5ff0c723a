/*
 * Checks the MainRail control from the outside: its width, the visibility and text of its parts,
 * their places and the signals it raises. The fixture loads one rail whose handlers append to a
 * `log` string, so a test reads from one text which signals came and in what order. The scene's
 * handler also writes the compact choice back to the rail, which is what makes a click on the
 * collapse button last. After a change of height the scene settles before anything is measured.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QString>
#include <cmath>

#include "Pelmorant.App/controls/ControlsScene.h"

namespace pelmorant {
namespace {

using testing::ControlsScene;

// A rail whose choices the scene keeps, as the window keeps them in the preferences.
constexpr char kRailScene[] = R"(
    MainRail {
        objectName: "Rail"
        property string log
        height: 900
        onCompactToggled: compact => { log += "compact " + compact + ";"; userCompact = compact }
        onChosen: previous => log += "chosen " + selectedTab + " after " + previous + ";"
    }
)";

class MainRailTest : public ::testing::Test {
 protected:
  // Throws on an unknown name, so the test fails with that name in its message instead of
  // dereferencing null.
  QQuickItem& Part(const QString& name) {
    QQuickItem* item = scene_.Find(name);
    if (!item) throw std::runtime_error("no element " + name.toStdString());
    return *item;
  }
  QQuickItem& Rail() { return Part(QStringLiteral("Rail")); }
  QString Log() { return Rail().property("log").toString(); }
  QString CollapseText() { return Part(QStringLiteral("RailCollapse")).property("label").toString(); }
  void SetHeight(double height) {
    Rail().setHeight(height);
    scene_.Settle();
  }
  // Takes one item label and one group caption as samples, and both must be visible. isVisible()
  // gives the effective visibility, so a hidden parent counts too.
  bool LabelsShow() {
    return Part(QStringLiteral("RailClips")).findChild<QQuickItem*>(QStringLiteral("Label"))->isVisible() &&
           Part(QStringLiteral("RailGroup1")).isVisible();
  }

  ControlsScene scene_{"#FFFFFF", kRailScene, 1000};
};

TEST_F(MainRailTest, ARailTooShortShowsIconsOnlyAndItsButtonDoesNothing) {
  EXPECT_TRUE(LabelsShow());
  EXPECT_EQ(Rail().width(), 88);
  EXPECT_EQ(CollapseText(), "Show icons only");
  EXPECT_EQ(Part(QStringLiteral("RailCollapseGlyph")).property("glyph").toString(), QString(QChar(0xE76B)));
  SetHeight(500);
  EXPECT_FALSE(LabelsShow());
  EXPECT_EQ(Rail().width(), 56);
  EXPECT_EQ(Part(QStringLiteral("RailClips")).width(), 44);
  EXPECT_EQ(CollapseText(), "Labels show when the window is taller");
  EXPECT_EQ(Part(QStringLiteral("RailCollapseGlyph")).property("glyph").toString(), QString(QChar(0xE76C)));
  scene_.Click(Part(QStringLiteral("RailCollapse")));
  // An empty log means that the click raised neither signal. Had it toggled the choice,
  // userCompact would be set and the labels would stay hidden at 900.
  EXPECT_EQ(Log(), "");
  // Taller, the labels come back.
  SetHeight(900);
  EXPECT_TRUE(LabelsShow());
  EXPECT_EQ(CollapseText(), "Show icons only");
}

TEST_F(MainRailTest, TheUsersCompactChoiceHoldsWhateverTheHeight) {
  scene_.Click(Part(QStringLiteral("RailCollapse")));
  EXPECT_EQ(Log(), "compact true;");
  EXPECT_FALSE(LabelsShow());
  EXPECT_EQ(CollapseText(), "Show labels");
  // Goes through a height that forces icons and back to one with room for labels, where only the
  // user's choice can still hide them.
  SetHeight(500);
  SetHeight(900);
  EXPECT_FALSE(LabelsShow());
  scene_.Click(Part(QStringLiteral("RailCollapse")));
  EXPECT_EQ(Log(), "compact true;compact false;");
  EXPECT_TRUE(LabelsShow());
}

// neededHeight depends on what the rail shows at the moment, so it is read once with labels at 900
// and once with icons at 400.
TEST_F(MainRailTest, TheNeededHeightFollowsTheLabels) {
  const double labelled = Rail().property("neededHeight").toDouble();
  SetHeight(400);
  const double iconsOnly = Rail().property("neededHeight").toDouble();
  // Nine items, each 20 shorter.
  EXPECT_EQ(labelled - iconsOnly, 9 * 20);
  EXPECT_GT(iconsOnly, 400);  // even icons do not fit: the window moves its bars beside the rail
}

TEST_F(MainRailTest, CaptionsAndDividersSitBetweenTheGroupsOnWholePixels) {
  scene_.Settle();
  struct Case {
    const char* Caption;
    const char* First;
  };
  for (const Case& c :
       {Case{"RailGroup1", "RailClips"}, Case{"RailGroup2", "RailRecording"}, Case{"RailGroup3", "RailPresent"}}) {
    QQuickItem& caption = Part(QString::fromLatin1(c.Caption));
    QQuickItem& first = Part(QString::fromLatin1(c.First));
    const QPointF at = first.mapToItem(&Part(QStringLiteral("RailCanvas")), QPointF());
    // The caption ends 3 above the first item, and the result is rounded. An item at 100.5 with a
    // caption 14 high gives 83.5, which nearbyint takes to the even 84 in the default rounding
    // mode.
    EXPECT_EQ(caption.y(), std::nearbyint(at.y() - caption.height() - 3)) << c.Caption;
    EXPECT_EQ(caption.x(), std::nearbyint((first.width() - caption.width()) * 0.5 + at.x())) << c.Caption;
  }
  QQuickItem& camera = Part(QStringLiteral("RailCamera"));
  const double cameraBottom = camera.mapToItem(&Part(QStringLiteral("RailCanvas")), QPointF()).y() + camera.height();
  // The divider lies halfway between the camera item's bottom and the next caption's top: 200 and
  // 211 give 205.5, rounded to 206.
  EXPECT_EQ(Part(QStringLiteral("RailDivider1")).y(),
            std::nearbyint((cameraBottom + Part(QStringLiteral("RailGroup2")).y()) * 0.5));
  QQuickItem& settings = Part(QStringLiteral("RailSettings"));
  EXPECT_EQ(Part(QStringLiteral("RailDivider3")).y(),
            settings.mapToItem(&Part(QStringLiteral("RailCanvas")), QPointF()).y() - 4);
}

TEST_F(MainRailTest, AClickOrTheAccessibilityPressChoosesATab) {
  scene_.Click(Part(QStringLiteral("RailVideo")));
  EXPECT_EQ(Rail().property("selectedTab").toString(), "Video");
  QAccessibleInterface* photo = QAccessible::queryAccessibleInterface(&Part(QStringLiteral("RailPhoto")));
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->text(QAccessible::Name), "Photo");
  photo->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Rail().property("selectedTab").toString(), "Photo");
  // Choosing the chosen tab again changes nothing.
  scene_.Click(Part(QStringLiteral("RailPhoto")));
  // The number is the tab chosen before: -1 when there was none, 4 for Video. Three choices give
  // two entries because the last one picks Photo again.
  EXPECT_EQ(Log(), "chosen Video after -1;chosen Photo after 4;");
}

}  // namespace
}  // namespace pelmorant
