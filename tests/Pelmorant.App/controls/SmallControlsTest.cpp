/*
 * Checks the colour swatch row and a few small controls through their parts' properties, clicks,
 * keys and drawn pixels. Most swatch tests work on the row named Ink, whose handlers append to a
 * log, so a test can tell picking in the flyout, choosing a swatch and closing apart and see their
 * order. The row's parts carry its name as a prefix, as in InkMore and InkHex. The later tests
 * load a second scene and read visibility, positions and colours without any input.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "Pelmorant.App/controls/ControlsScene.h"

namespace pelmorant {
namespace {

using testing::ControlsScene;

// Two swatch rows, "Ink" with an automation id and one without, and what the first raises.
constexpr char kSwatchRows[] = R"(
    ColorSwatchRow {
        objectName: "Ink"
        property string log
        x: 10; y: 10; width: 400
        allowsNone: true
        colorPalette: [{ label: "Red", color: "#FF0000" }, { label: "Dodger blue", color: "#1E90FF" }]
        recent: ["#1E90FF"]
        onChosen: colour => log += "chosen " + (colour === null ? "none" : ColorText.Hex(colour)) + ";"
        onPicking: colour => log += "picking " + ColorText.Hex(colour) + ";"
        onPickerClosed: cancelled => log += "closed " + cancelled + ";"
        onEyedropperToggled: on => log += "eyedropper " + on + ";"
    }
    Item {
        objectName: "Anonymous"
        y: 400
        ColorSwatchRow { width: 400; allowsNone: true; recent: ["#1E90FF"]; colorPalette: [{ label: "Red", color: "#FF0000" }] }
    }
)";

class ColorSwatchRowTest : public ::testing::Test {
 protected:
  QQuickItem& Part(const char* name) {
    QQuickItem* item = scene_.Find(QString::fromLatin1(name));
    if (!item) throw std::runtime_error(std::string("no element ") + name);
    return *item;
  }
  QString Log() { return Part("Ink").property("log").toString(); }
  void ClearLog() { Part("Ink").setProperty("log", QString()); }
  // Waits for the focus and not just for the box to exist, because the keys sent next go to the
  // focused item. The null check covers the time before the box can be found.
  void OpenPicker() {
    scene_.Click(Part("InkMore"));
    ASSERT_TRUE(testing::RunEventsUntil([&] {
      const QQuickItem* hex = scene_.Find(QStringLiteral("InkHex"));
      return hex && hex->hasActiveFocus();
    }));
  }
  void TypeHex(const char* text, int key) {
    Part("InkHex").setProperty("text", QString::fromLatin1(text));
    scene_.Key(key);
    scene_.Settle();
  }
  // QColor::name gives lower-case digits, so they are raised to the form that the tests expect.
  QString PickerHex() { return Part("InkPicker").property("color").value<QColor>().name(QColor::HexRgb).toUpper(); }
  bool Ringed(const char* swatch) { return Part(swatch).property("ringed").toBool(); }

  ControlsScene scene_{"#FFFFFF", kSwatchRows};
};

TEST_F(ColorSwatchRowTest, TheHexBoxTakesShortAndLongFormsAndResetsOnAnythingElse) {
  OpenPicker();
  struct Case {
    const char* Typed;
    const char* Picker;
    const char* Box;
  };
  // The rows share one open picker. In "#F0A" each digit is doubled, the second text has spaces
  // round it and no #, and the colour name is refused, so the box returns to the colour of the row
  // before.
  const Case cases[] = {
      {"#F0A", "#FF00AA", "#FF00AA"}, {" 1e90ff ", "#1E90FF", "#1E90FF"}, {"blue", "#1E90FF", "#1E90FF"}};
  for (const Case& c : cases) {
    TypeHex(c.Typed, Qt::Key_Return);
    EXPECT_EQ(PickerHex().toStdString(), c.Picker) << c.Typed;
    EXPECT_EQ(Part("InkHex").property("text").toString().toStdString(), c.Box) << c.Typed;
  }
  EXPECT_EQ(Log(), "picking #FF00AA;picking #1E90FF;");
}

TEST_F(ColorSwatchRowTest, EscapeClosesThePickerCancelledWithoutTakingTheHexText) {
  Part("Ink").setProperty("color", QColor("#FF0000"));
  OpenPicker();
  Part("InkHex").setProperty("text", QStringLiteral("#00FF00"));
  scene_.Key(Qt::Key_Escape);
  // The close may be reported only after some events have run, so the log is awaited and not read
  // at once.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return !Log().isEmpty(); }));
  EXPECT_EQ(Log(), "closed true;");  // no "picking": the typed colour was left alone
  // Closed otherwise, the typed colour is taken.
  ClearLog();
  OpenPicker();
  Part("InkHex").setProperty("text", QStringLiteral("#00FF00"));
  scene_.Click(Part("InkNone"));  // a press outside the flyout closes it
  ASSERT_TRUE(testing::RunEventsUntil([&] { return Log().contains("closed"); }));
  // Only the beginning is compared: the typed colour has to be picked before the close is
  // reported, and whatever the press on the swatch might add after that is left open.
  EXPECT_TRUE(Log().startsWith("picking #00FF00;closed false;")) << Log().toStdString();
}

TEST_F(ColorSwatchRowTest, MoreColoursWithoutAColourStartsAtWhiteWithoutPicking) {
  Part("Ink").setProperty("color", QColor("#123456"));
  OpenPicker();
  EXPECT_EQ(PickerHex(), "#123456");
  scene_.Key(Qt::Key_Escape);
  ASSERT_TRUE(testing::RunEventsUntil([&] { return !Log().isEmpty(); }));
  ClearLog();
  // A null variant arrives in QML as null, which the row takes as no colour.
  Part("Ink").setProperty("color", QVariant::fromValue(nullptr));
  OpenPicker();
  EXPECT_EQ(PickerHex(), "#FFFFFF");
  EXPECT_EQ(Part("InkHex").property("text").toString(), "#FFFFFF");
  // The log was cleared before this opening, so starting at white has raised nothing.
  EXPECT_EQ(Log(), "");
}

TEST_F(ColorSwatchRowTest, TheChosenColourRingsEverySwatchOfItAndNoneRingsTheNoneSwatch) {
  Part("Ink").setProperty("color", QColor("#123456"));
  // #123456 is neither in the palette nor among the recent colours, so no swatch has a ring. The
  // part names drop the space of "Dodger blue" and the # of the recent colour.
  for (const char* swatch : {"InkNone", "InkRed", "InkDodgerblue", "InkRecent1E90FF"}) EXPECT_FALSE(Ringed(swatch));
  Part("Ink").setProperty("color", QColor("#1E90FF"));
  EXPECT_FALSE(Ringed("InkRed"));
  EXPECT_TRUE(Ringed("InkDodgerblue"));
  EXPECT_TRUE(Ringed("InkRecent1E90FF"));
  Part("Ink").setProperty("color", QVariant::fromValue(nullptr));
  EXPECT_TRUE(Ringed("InkNone"));
  EXPECT_FALSE(Ringed("InkDodgerblue"));
}

TEST_F(ColorSwatchRowTest, SwatchesRaiseChosenWithTheirColourAndDimmedOnesAreFaint) {
  scene_.Click(Part("InkRed"));
  scene_.Click(Part("InkNone"));
  scene_.Click(Part("InkEyedropper"));
  EXPECT_EQ(Log(), "chosen #FF0000;chosen none;eyedropper true;");
  EXPECT_EQ(Part("InkRed").property("opacity").toDouble(), 1.0);
  // The list holds colours, not swatch names, and the swatch whose colour is in it becomes faint.
  Part("Ink").setProperty("dimmed", QVariantList{QColor("#FF0000")});
  EXPECT_DOUBLE_EQ(Part("InkRed").property("opacity").toDouble(), 0.35);
}

TEST_F(ColorSwatchRowTest, ARowWithoutAnAutomationIdNamesNoneOfItsParts) {
  const QList<QQuickItem*> parts = testing::Descendants(&Part("Anonymous"));
  // Guards the loop below, which would pass on an empty list without checking anything.
  ASSERT_GT(parts.size(), 10);
  for (const QQuickItem* part : parts) EXPECT_TRUE(part->objectName().isEmpty()) << part->objectName().toStdString();
}

// The small controls side by side.
constexpr char kSmallControls[] = R"(
    InfoTip { objectName: "EmptyTip"; x: 0; y: 0 }
    InfoTip { objectName: "Tip"; x: 30; y: 0; text: "Shown while the camera is off." }
    KeyCaps { objectName: "NoKeys"; y: 40; keys: null }
    KeyCaps { objectName: "Keys"; y: 70; keys: ["Ctrl", "Shift", "S"] }
    Glyph { objectName: "Cross"; x: 200; y: 0; size: 32; glyph: "\uE711"; color: "#FF0000" }
    Glyph { objectName: "Unknown"; x: 240; y: 0; size: 32; glyph: "A"; color: "#FF0000" }
    WrapPanel {
        objectName: "Wrap"; y: 120; width: 100; spacing: 8
        Rectangle { objectName: "W1"; width: 40; height: 20; color: "blue" }
        Rectangle { objectName: "W2"; width: 40; height: 20; color: "blue" }
        Rectangle { objectName: "Hidden"; width: 40; height: 20; visible: false }
        Rectangle { objectName: "W3"; width: 40; height: 30; color: "blue" }
        Rectangle { objectName: "Wide"; width: 130; height: 10; color: "blue" }
        Rectangle { objectName: "W4"; width: 40; height: 20; color: "blue" }
    }
)";

TEST(SmallControlsTest, AnInfoTipShowsOnlyWithAText) {
  ControlsScene scene("#FFFFFF", kSmallControls);
  EXPECT_FALSE(scene.Find("EmptyTip")->isVisible());
  EXPECT_EQ(scene.Find("EmptyTip")->property("toolTipText").toString(), "");
  EXPECT_TRUE(scene.Find("Tip")->isVisible());
  EXPECT_EQ(scene.Find("Tip")->property("toolTipText").toString(), "Shown while the camera is off.");
}

TEST(SmallControlsTest, KeyCapsShowOneChipPerKeyAndNoneForNoKeys) {
  ControlsScene scene("#FFFFFF", kSmallControls);
  // The chips share one object name, so they are counted among the descendants instead of being
  // looked up singly.
  const auto chips = [&](const char* name) {
    const QList<QQuickItem*> parts = testing::Descendants(scene.Find(name));
    return std::count_if(parts.begin(), parts.end(), [](QQuickItem* part) { return part->objectName() == "KeyCap"; });
  };
  EXPECT_EQ(chips("NoKeys"), 0);
  EXPECT_EQ(chips("Keys"), 3);
}

TEST(SmallControlsTest, AWrapPanelFillsRowsLeftToRightAndGivesAWideItemItsOwnRow) {
  ControlsScene scene("#FFFFFF", kSmallControls);
  scene.Settle();
  struct Case {
    const char* Name;
    double X;
    double Y;
  };
  // Two 40-wide items and their spacing fit in 100; the third starts the next row.
  const Case cases[] = {{"W1", 0, 0}, {"W2", 48, 0}, {"W3", 0, 28}, {"Wide", 0, 66}, {"W4", 0, 84}};
  // W2 starts at 40 + 8 = 48 and ends at 88. The hidden item takes no room, and W3 would need 136,
  // so it opens a row at 20 + 8 = 28. That row is 30 high, which puts Wide at 28 + 30 + 8 = 66 and
  // W4 at 66 + 10 + 8 = 84.
  for (const Case& c : cases) {
    EXPECT_EQ(scene.Find(c.Name)->x(), c.X) << c.Name;
    EXPECT_EQ(scene.Find(c.Name)->y(), c.Y) << c.Name;
  }
  // The item keeps its own width although the panel is only 100 wide.
  EXPECT_EQ(scene.Find("Wide")->width(), 130);
}

TEST(SmallControlsTest, AGlyphDrawsItsIconInItsColour) {
  ControlsScene scene("#FFFFFF", kSmallControls);
  scene.Settle();
  const QImage picture = scene.Picture("glyphs");
  const QColor middle = picture.pixelColor(216, 16);  // where the cross's strokes meet
  // Red is 255 on the white ground too, so it is the low green that proves ink here. The limit of
  // 64 leaves some room for smoothing.
  EXPECT_EQ(middle.red(), 255);
  EXPECT_LT(middle.green(), 64);
  // One pixel in from the left edge, at half height, lies between the strokes of the cross and
  // keeps the ground colour.
  EXPECT_EQ(picture.pixelColor(201, 16), QColor("#FFFFFF"));
  // A code point without an icon draws nothing.
  for (int x = 240; x < 272; x += 4) EXPECT_EQ(picture.pixelColor(x, 16), QColor("#FFFFFF"));
}

}  // namespace
}  // namespace pelmorant
