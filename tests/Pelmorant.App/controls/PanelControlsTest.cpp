/*
 * Drives a number box, radio buttons and an expander in one scene and checks when each reports an
 * edit or a choice. Their handlers append to a single `log` on the scene's window, so the text
 * shows both what was raised and what was not. Properties set directly on a control stand for
 * changes made by the program, while clicks, Enter and focus moves stand for the user's.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QString>
#include <cmath>

#include "Pelmorant.App/controls/ControlsScene.h"

namespace pelmorant {
namespace {

using testing::ControlsScene;

// A number box of 1..100 that logs each edit, a button to take the focus away, radio buttons
// and an expander.
constexpr char kPanelControls[] = R"qml(
    property string log
    Column {
        NumberBox {
            objectName: "Box"
            header: "Scale (%)"
            minimum: 1
            maximum: 100
            value: 40
            onEdited: value => log += "edited " + (isNaN(value) ? "NaN" : value) + ";"
        }
        Button { objectName: "Elsewhere"; text: "Elsewhere" }
        RadioButtons {
            objectName: "Modes"
            items: ["Percent", "By width"]
            selectedIndex: 0
            onActivated: index => log += "activated " + index + ";"
        }
        Expander {
            objectName: "Section"
            header: "Section"
            width: 200
            onToggledByUser: expanded => log += "expanded " + expanded + ";"
            Text { objectName: "Inside"; text: "inside" }
        }
    }
)qml";

class PanelControlsTest : public ::testing::Test {
 protected:
  QQuickItem& Part(const char* name) {
    QQuickItem* item = scene_.Find(QString::fromLatin1(name));
    if (!item) throw std::runtime_error(std::string("no element ") + name);
    return *item;
  }
  // The text field inside the box takes the focus and the text, while the box itself holds the
  // parsed value.
  QObject& Field() { return *Part("Box").property("field").value<QObject*>(); }
  QString Log() { return scene_.Window().property("log").toString(); }
  // Types the text into the focused box and presses Enter.
  void Enter(const char* text) {
    // Sets the text whole, without key events. Only Return goes through the scene, to whatever has
    // the focus, so FocusBox() has to come first.
    Field().setProperty("text", QString::fromLatin1(text));
    scene_.Key(Qt::Key_Return);
  }
  void FocusBox() {
    qobject_cast<QQuickItem*>(&Field())->forceActiveFocus();
    ASSERT_TRUE(qobject_cast<QQuickItem*>(&Field())->hasActiveFocus());
  }

  ControlsScene scene_{"#FFFFFF", kPanelControls};
};

TEST_F(PanelControlsTest, ANumberBoxTakesNumbersInItsRangeAndSpringsBackFromOtherText) {
  FocusBox();
  struct Case {
    const char* Typed;
    double Value;  // NaN: empty
    const char* Shown;
  };
  // The rows share one box, so each starts from the value the row before it left: "12abc" falls
  // back to the initial 40, 250 and 0 are clamped to 100 and 1, and "x" falls back to the empty
  // box.
  const Case cases[] = {{"12abc", 40, "40"},   {"250", 100, "100"}, {"0", 1, "1"},
                        {" 7.5 ", 7.5, "7.5"}, {"", NAN, ""},       {"x", NAN, ""}};
  for (const Case& c : cases) {
    Enter(c.Typed);
    const double value = Part("Box").property("value").toDouble();
    // NaN is unequal even to itself, so EXPECT_EQ could not match an empty box.
    if (std::isnan(c.Value)) {
      EXPECT_TRUE(std::isnan(value)) << c.Typed;
    } else {
      EXPECT_EQ(value, c.Value) << c.Typed;
    }
    EXPECT_EQ(Field().property("text").toString(), c.Shown) << c.Typed;
  }
  // Six texts give four edits, as the two refused ones change no value.
  EXPECT_EQ(Log(), "edited 100;edited 1;edited 7.5;edited NaN;");
}

TEST_F(PanelControlsTest, ANumberBoxCommitsOnceForEnterThenFocusLossAndNotForValuesSetFromOutside) {
  FocusBox();
  Enter("55");
  // Enter has already committed the value, so losing the focus with the same text adds no second
  // edit.
  Part("Elsewhere").forceActiveFocus();
  EXPECT_EQ(Log(), "edited 55;");
  // Focus loss alone commits too.
  FocusBox();
  Field().setProperty("text", QStringLiteral("66"));
  Part("Elsewhere").forceActiveFocus();
  EXPECT_EQ(Log(), "edited 55;edited 66;");
  Part("Box").setProperty("value", 12);
  EXPECT_EQ(Field().property("text").toString(), "12");
  EXPECT_EQ(Log(), "edited 55;edited 66;");
}

TEST_F(PanelControlsTest, RadioButtonsAndTheExpanderTellOnlyTheUsersChoices) {
  scene_.Click(Part("Modes1"));
  EXPECT_EQ(Part("Modes").property("selectedIndex").toInt(), 1);
  scene_.Click(Part("Modes1"));  // the chosen one again: no choice
  EXPECT_TRUE(Part("Modes1").property("checked").toBool());
  Part("Modes").setProperty("selectedIndex", 0);
  EXPECT_TRUE(Part("Modes0").property("checked").toBool());
  EXPECT_FALSE(Part("Modes1").property("checked").toBool());
  EXPECT_FALSE(Part("Inside").isVisible());
  scene_.Click(Part("SectionHeader"));
  EXPECT_TRUE(Part("Inside").isVisible());
  // Closed from code, so the log below has no "expanded false".
  Part("Section").setProperty("expanded", false);
  EXPECT_EQ(Log(), "activated 1;expanded true;");
}

}  // namespace
}  // namespace pelmorant
