// The Present tab's tools and hotkey rows and the Text tab over the main view model, offscreen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <set>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/SettingsPage.h"
#include "Pelmorant.App/windows/TextTab.h"
#include "model/rewrite/TextRewriter.h"

namespace pelmorant {
namespace {

// The wording that both a row's accessible description and the view model's RewriteHotkeyText must
// give while an action has no hotkey. It is decoded from UTF-8 because the narrow literal holds a
// non-ASCII arrow.
const QString kNoHotkey = QString::fromUtf8("No hotkey: set one in Settings \u203a Hotkeys.");

class ToolTabsTest : public testing::MainWindowScene {
 protected:
  // Attaches the view model before the click, then opens the tab through its rail button:
  // On("Text") clicks RailText. The grabbed picture is dropped; taking it forces a full render, so
  // items are laid out before a test measures them.
  MainViewModel& On(const char* tab) {
    MainViewModel& vm = Attached();
    Click((std::string("Rail") + tab).c_str());
    Window().grabWindow();
    return vm;
  }
  // The same switch without attaching, for tests that must set up the view model before the tab
  // opens, or leave a tab and come back.
  void ShowTab(const char* tab) {
    Click((std::string("Rail") + tab).c_str());
    Window().grabWindow();
  }
  // Counts direct children named KeyCap. A missing element fails the test as well as counting 0,
  // so an expected 0 cannot pass on a mistyped name.
  int Caps(const char* name) const {
    QQuickItem* caps = Item(name);
    EXPECT_NE(caps, nullptr) << name;
    int count = 0;
    if (caps) {
      for (const QQuickItem* child : caps->childItems()) count += child->objectName() == "KeyCap" ? 1 : 0;
    }
    return count;
  }
  QString Description(const char* name) const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Item(name));
    return accessible ? accessible->text(QAccessible::Description) : QString();
  }
  // Uses scene coordinates, so rows under different parents can be compared. A missing item gives
  // -1 along with a failure.
  double Top(const char* name) const {
    QQuickItem* item = Item(name);
    EXPECT_NE(item, nullptr) << name;
    return item ? item->mapToScene(QPointF(0, 0)).y() : -1;
  }
  // How many colours the window shows inside the named element: a chip's fill, border and
  // letters give several, an empty row none.
  int ColoursIn(const char* name) const {
    QQuickItem* item = Item(name);
    if (!item || item->width() <= 0) return 0;
    const QImage picture = Window().grabWindow();
    // Item geometry is in scene units and the picture in device pixels. At scale 1.5 an item at y
    // 10 with height 20 is read from pixel row 15 up to, but not including, 45.
    const double scale = window_->WindowScale();
    const QPointF corner = item->mapToScene(QPointF(0, 0));
    std::set<QRgb> colours;
    for (int y = static_cast<int>(corner.y() * scale); y < static_cast<int>((corner.y() + item->height()) * scale); ++y) {
      for (int x = static_cast<int>(corner.x() * scale); x < static_cast<int>((corner.x() + item->width()) * scale);
           ++x) {
        colours.insert(picture.pixel(x, y));
      }
    }
    return static_cast<int>(colours.size());
  }
  std::vector<ScreenInkCommand> commands_;
};

TEST_F(ToolTabsTest, TheToolButtonsAskForTheirCommandsAndFollowTheInkMode) {
  MainViewModel& vm = On("Present");
  // Records the commands in order of arrival, so the comparison below checks the sequence too.
  vm.ScreenInkRequested.Subscribe([this](ScreenInkCommand command) { commands_.push_back(command); });
  Click("ClickWaveButton");
  Click("WhiteboardButton");
  Click("DrawButton");
  EXPECT_EQ(commands_, (std::vector{ScreenInkCommand::ClickWave, ScreenInkCommand::Whiteboard, ScreenInkCommand::Draw}));
  EXPECT_EQ(Read("DrawButton", "text").toString(), "Draw on the screen");
  // The clicks only asked for commands and left the button text alone. The text changes when the
  // mode is set on the view model.
  vm.SetScreenInkMode(ScreenInkMode::Draw);
  Settle();
  EXPECT_EQ(Read("DrawButton", "text").toString(), "Stop drawing");
  vm.SetScreenInkMode(ScreenInkMode::Whiteboard);
  Settle();
  EXPECT_EQ(Read("WhiteboardButton", "text").toString(), "Close the whiteboard");
  EXPECT_EQ(Read("DrawButton", "text").toString(), "Draw on the screen");
}

TEST_F(ToolTabsTest, TheTenPresentRowsStandInOrderAndARemovedHotkeyShowsItsOffMarker) {
  MainViewModel& vm = On("Present");
  const char* rows[] = {"DrawHotkeyText",      "FadingDrawHotkeyText", "WhiteboardHotkeyText", "ClickWaveHotkeyText",
                        "WriteTextHotkeyText", "FadeHotkeyText",       "WheelHotkeyText",      "SizeWheelHotkeyText",
                        "CaptureTextHotkeyText", "NextTextHotkeyText"};
  // Compares neighbours, starting at 1 so that rows[i - 1] exists: nine strict comparisons put ten
  // rows in order.
  for (std::size_t i = 1; i < std::size(rows); ++i) EXPECT_LT(Top(rows[i - 1]), Top(rows[i])) << rows[i];
  EXPECT_EQ(Caps("DrawHotkeyTextKeys"), 3);
  EXPECT_EQ(Caps("WheelHotkeyTextKeys"), 2);  // Alt, Wheel
  EXPECT_FALSE(Shows("DrawHotkeyTextOff"));
  // DrawKeys and DrawHotkeyTextKeys are separate elements showing the same hotkey, so both are
  // checked after each change.
  EXPECT_EQ(Caps("DrawKeys"), 3);

  // An empty Hotkey removes the binding, and nullopt means the change was accepted. The rest of
  // the test depends on it, hence the ASSERT.
  ASSERT_EQ(vm.SetHotkey(HotkeyAction::Draw, Hotkey{}), std::nullopt);
  Settle();
  EXPECT_EQ(Caps("DrawHotkeyTextKeys"), 0);
  EXPECT_TRUE(Shows("DrawHotkeyTextOff"));
  EXPECT_EQ(Description("DrawHotkeyText"), kNoHotkey);
  EXPECT_EQ(Caps("DrawKeys"), 0);
  ASSERT_EQ(vm.SetHotkey(HotkeyAction::Draw, Hotkey{Hotkey::kCtrl | Hotkey::kAlt, 'D'}), std::nullopt);
  Settle();
  EXPECT_EQ(Caps("DrawKeys"), 3);
  EXPECT_FALSE(Shows("DrawHotkeyTextOff"));
}

TEST_F(ToolTabsTest, TheTextTabListsRewriteFirstAndItsCapsFollowTheHotkeyWhileOpen) {
  MainViewModel& vm = On("Text");
  EXPECT_TRUE(Shows("RewriteHotkeyText"));
  EXPECT_TRUE(Shows("GrabTextHotkeyText"));
  EXPECT_LT(Top("RewriteHotkeyText"), Top("GrabTextHotkeyText"));
  EXPECT_EQ(Caps("RewriteKeys"), 3);
  EXPECT_EQ(Caps("GrabTextKeys"), 3);

  ASSERT_EQ(vm.SetHotkey(HotkeyAction::RewriteText, Hotkey{}), std::nullopt);
  Settle();
  EXPECT_EQ(Caps("RewriteKeys"), 0);
  EXPECT_EQ(Caps("RewriteHotkeyTextKeys"), 0);
  EXPECT_TRUE(Shows("RewriteHotkeyTextOff"));
  EXPECT_EQ(Description("RewriteHotkeyText"), kNoHotkey);
  EXPECT_EQ(vm.RewriteHotkeyText(), kNoHotkey.toStdString());

  // Ctrl, Shift and Y make three caps again, without the tab having been left in between.
  ASSERT_EQ(vm.SetHotkey(HotkeyAction::RewriteText, Hotkey{Hotkey::kCtrl | Hotkey::kShift, 'Y'}), std::nullopt);
  Settle();
  EXPECT_EQ(Caps("RewriteKeys"), 3);
  EXPECT_FALSE(Shows("RewriteHotkeyTextOff"));
  EXPECT_TRUE(Shows("TextArea"));
}

TEST_F(ToolTabsTest, TheModelLinkShowsWhileAModelIsNeededAndOpensSystemSettings) {
  RewriteBlock block = RewriteBlock::NeedsModel;
  MainViewModel& vm = Attached();
  // The callback holds the local by reference, so assigning `block` later changes its answer. Both
  // callbacks are set before the tab is first shown.
  vm.SetRewriteBlocked([&block] { return block; });
  vm.SetTextModelName([] { return std::optional<std::string>("Tiny Model"); });
  ShowTab("Text");
  EXPECT_TRUE(Shows("TextModelLink"));
  EXPECT_EQ(Read("RewriteModelText", "text").toString().toStdString(),
            TextRewriter::Message(RewriteBlock::NeedsModel).value_or(""));
  const QImage without = Picture("text-tab-without-model");

  block = RewriteBlock::None;
  // Assigning `block` notifies nobody, so the test leaves the Text tab and returns to have the new
  // answer shown.
  ShowTab("Present");
  ShowTab("Text");
  EXPECT_FALSE(Shows("TextModelLink"));
  EXPECT_EQ(Read("RewriteModelText", "text").toString(), "Uses Tiny Model, on this computer: your text never leaves it.");
  Picture("text-tab-with-model");

  block = RewriteBlock::NeedsModel;
  ShowTab("Present");
  ShowTab("Text");
  Click("TextModelLink");
  EXPECT_EQ(window_->SelectedTab(), "Settings");
  EXPECT_EQ(Read("SettingsSectionList", "currentIndex").toInt(), SettingsPage::Sections().indexOf("System"));
}

TEST_F(ToolTabsTest, TheTextButtonsAskOnceWithAViewModelAndTheLinkWorksWithout) {
  auto* text = window_->findChild<TextTab*>();
  ASSERT_NE(text, nullptr);
  // No view model is attached yet: the first two handlers must cope with that, while the settings
  // link must still change the tab.
  text->OnTextGrabClick();
  text->OnOpenRewriteClick();
  text->OnTextOpenSettingsClick();
  EXPECT_EQ(window_->SelectedTab(), "Settings");

  MainViewModel& vm = On("Text");
  int rewrites = 0;
  vm.ScreenInkRequested.Subscribe([this](ScreenInkCommand command) { commands_.push_back(command); });
  vm.RewriteRequested.Subscribe([&rewrites] { ++rewrites; });
  Click("RewriteButton");
  Click("GrabTextButton");
  EXPECT_EQ(rewrites, 1);
  // One entry also shows that the rewrite button sent no screen ink command.
  EXPECT_EQ(commands_, std::vector{ScreenInkCommand::CaptureText});
}

// Key caps are drawn where a hotkey is set and nothing where none is, in the light and the dark
// look; the pictures of both tabs.
TEST_F(ToolTabsTest, KeyCapsAreDrawnOrAbsentInLightAndDark) {
  MainViewModel& vm = On("Text");
  // With one hotkey removed and the other kept, the same tab shows both a drawn and an empty row
  // of caps.
  ASSERT_EQ(vm.SetHotkey(HotkeyAction::CaptureText, Hotkey{}), std::nullopt);
  Settle();
  for (const bool dark : {false, true}) {
    desktop_->Change({.Dark = dark, .HighContrast = false});
    Settle();
    const std::string look = dark ? "dark" : "light";
    EXPECT_GT(ColoursIn("RewriteKeys"), 3) << look;
    // Even a plain background would count as one colour, so 0 means the row of caps takes up no
    // space.
    EXPECT_EQ(ColoursIn("GrabTextKeys"), 0) << look;
    Picture(("text-tab-" + look).c_str());
    ShowTab("Present");
    EXPECT_GT(ColoursIn("DrawKeys"), 3) << look;
    Picture(("present-tab-" + look).c_str());
    // Back to Text, where the next look's checks begin.
    ShowTab("Text");
  }
}

}  // namespace
}  // namespace pelmorant
