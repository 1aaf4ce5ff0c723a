// The Present tab's side panel over the main view model, offscreen: the Screen Ink settings.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Pelmorant.App/windows/ColourRows.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/PresentTab.h"
#include "support/FakeMarkupRelay.h"
#include "support/RunEventsUntil.h"
#include "viewmodels/preferences/AppPreferences.h"

namespace pelmorant {
namespace {

// Works the Present side panel as a user would and checks each choice in up to three places: the
// view model, the control on screen and the settings in "app.json". Most tests begin with
// OnPresent, which attaches the view model and opens the tab, then act through Slide or
// ClickInPanel, or call the view model and call Settle before reading the controls again. One test
// leaves the window without a view model to check its empty answers. The picture test also runs in
// a second, scaled process, started by the separate test at the end.
class PresentPanelTest : public testing::MainWindowScene {
 protected:
  MainViewModel& OnPresent() {
    MainViewModel& vm = Attached();
    Click("RailPresent");
    // The grab renders a frame, so the newly opened tab is laid out before a test clicks in it.
    Window().grabWindow();
    return vm;
  }
  // The Screen Ink choices "app.json" holds.
  ScreenInkSettings Saved() const {
    const auto loaded = AppPreferences::TryLoad(folder_.Path());
    EXPECT_TRUE(loaded.Ok());
    // A failed load is reported above and gives the defaults, so the test goes on; a file without
    // Screen Ink choices gives them with no failure.
    return loaded.Ok() && loaded.Value().ScreenInk ? *loaded.Value().ScreenInk : ScreenInkSettings{};
  }
  // The user leaves the named slider at `value`.
  void Slide(const char* name, double value) {
    QQuickItem* slider = Item(name);
    // The ASSERT returns from this helper only; the calling test still runs on.
    ASSERT_NE(slider, nullptr) << name;
    slider->setProperty("value", value);
    // Setting the value from code does not emit "moved", which Qt Quick keeps for the user's own
    // moves, so it is sent by hand.
    QMetaObject::invokeMethod(slider, "moved");
    Settle();
  }
  void ClickInPanel(const char* name) { ClickInside("PresentScroller", name); }
  bool Ringed(const char* swatch) const { return Read(swatch, "ringed").toBool(); }
  QString AccessibleText(const char* name, QAccessible::Text text) const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Item(name));
    return accessible ? accessible->text(text) : QString();
  }
};

TEST_F(PresentPanelTest, APenWidthThatRoundsPastTheRangeSnapsBackAndOneInsideIsSaved) {
  MainViewModel& vm = OnPresent();
  ASSERT_EQ(vm.PenWidth(), 4);
  EXPECT_DOUBLE_EQ(Read("PenWidthSlider", "value").toDouble(), 4);
  // A slider reaching past its end, as an assistive tool may set it.
  Item("PenWidthSlider")->setProperty("to", 25);
  // 20.5 rounds up to 21, so the width must stay 4 and the slider must go back to it. The end was
  // widened first because a Qt Quick slider keeps its value within its ends.
  Slide("PenWidthSlider", 20.5);
  EXPECT_EQ(vm.PenWidth(), 4);
  EXPECT_DOUBLE_EQ(Read("PenWidthSlider", "value").toDouble(), 4);

  // 19.5 rounds to 20, which is still accepted: the rounded number is shown and saved, not the raw
  // one.
  Slide("PenWidthSlider", 19.5);
  EXPECT_EQ(vm.PenWidth(), 20);
  EXPECT_DOUBLE_EQ(Read("PenWidthSlider", "value").toDouble(), 20);
  EXPECT_EQ(Saved().PenWidth, 20);
  EXPECT_EQ(Read("PenWidthSliderValue", "text").toString(), "20");
}

TEST_F(PresentPanelTest, EachSliderAndTheWaveRowWriteTheirChoice) {
  MainViewModel& vm = OnPresent();
  Slide("FadeSecondsSlider", 30);
  Slide("TextSizeSlider", 120);
  Slide("WhiteboardPercentSlider", 40);
  ClickInPanel("WaveColorRowCyan");
  // Loaded once after all four choices, so this also shows that a later write keeps the earlier
  // ones.
  const ScreenInkSettings saved = Saved();
  EXPECT_EQ(saved.FadeSeconds, 30);
  EXPECT_EQ(saved.TextSize, 120);
  EXPECT_EQ(saved.WhiteboardPercent, 40);
  EXPECT_EQ(saved.WaveColor, InkColor::Cyan);
  EXPECT_EQ(vm.WaveColorIndex(), static_cast<int>(InkColor::Cyan));
  EXPECT_TRUE(Ringed("WaveColorRowCyan"));
  EXPECT_FALSE(Ringed("WaveColorRowYellow"));
}

TEST_F(PresentPanelTest, AGuestsColourIsFaintAndChoosingItLeavesTheRingOnTheOldSwatch) {
  MainViewModel& vm = OnPresent();
  // A session whose guests drew Yellow (the first free colour) and then Green.
  const auto relay = std::make_shared<testing::FakeMarkupRelay>(*ui_);
  // The services go in before the start, so that the session connects through the fake relay and
  // Last() can feed it messages.
  vm.SetMarkupServices(relay, nullptr);
  Run(vm.StartMarkupAsync());
  for (const char* message : {R"({"t":"room","code":"ABC234","link":"https://relay/j/ABC234"})",
                              R"({"from":1,"t":"join","name":"Ann","v":1})",
                              R"({"from":2,"t":"join","name":"Bo","v":1})"}) {
    relay->Last().Text(message);
  }
  EXPECT_TRUE(testing::RunEventsUntil([&] { return vm.MarkupGuests()->Count() == 2; }));
  // AllowGuest takes the "from" numbers of the joins. The wait above comes first because the joins
  // arrive through the event loop.
  vm.AllowGuest(1);
  vm.AllowGuest(2);
  ASSERT_EQ(vm.GuestColors(), (std::vector<InkColor>{InkColor::Yellow, InkColor::Green}));
  Settle();
  // The item's name is the row's name plus the swatch's label without spaces and punctuation:
  // "Green, a Guest's colour" gives GreenaGuestscolour. Once the session has ended it is
  // PenColorRowGreen again.
  EXPECT_DOUBLE_EQ(Read("PenColorRowGreenaGuestscolour", "opacity").toDouble(), 0.35);
  EXPECT_EQ(AccessibleText("PenColorRowGreenaGuestscolour", QAccessible::Name), "Pen colour: Green, a Guest's colour");
  EXPECT_TRUE(Ringed("PenColorRowRed"));

  ClickInPanel("PenColorRowGreenaGuestscolour");
  EXPECT_EQ(vm.PenColorIndex(), static_cast<int>(InkColor::Red));
  EXPECT_TRUE(Ringed("PenColorRowRed"));
  EXPECT_FALSE(Ringed("PenColorRowGreenaGuestscolour"));

  // A free colour still works after the refused one, and the ring moves with it.
  ClickInPanel("PenColorRowBlue");
  EXPECT_EQ(vm.PenColorIndex(), static_cast<int>(InkColor::Blue));
  EXPECT_TRUE(Ringed("PenColorRowBlue"));
  EXPECT_FALSE(Ringed("PenColorRowRed"));
  EXPECT_EQ(Saved().PenColor, InkColor::Blue);

  // The session ends: the swatch is whole again.
  vm.StopMarkup();
  Settle();
  EXPECT_DOUBLE_EQ(Read("PenColorRowGreen", "opacity").toDouble(), 1);
}

TEST_F(PresentPanelTest, TheFadeActionFlipsTheSwitchAndItsCombinationFollowsTheHotkey) {
  MainViewModel& vm = OnPresent();
  ASSERT_FALSE(vm.Fade());
  EXPECT_FALSE(Read("FadeSwitch", "checked").toBool());
  EXPECT_EQ(Read("FadeHotkeyCombo", "text").toString(), "Ctrl+Alt+F");
  EXPECT_EQ(AccessibleText("FadeSwitch", QAccessible::Description), "Ctrl+Alt+F");

  // What the Fade hotkey does on the UI thread.
  vm.SetFade(!vm.Fade());
  Settle();
  EXPECT_TRUE(Read("FadeSwitch", "checked").toBool());
  EXPECT_TRUE(Saved().Fade);

  ClickInPanel("FadeSwitch");
  EXPECT_FALSE(vm.Fade());
  EXPECT_FALSE(Saved().Fade);

  ASSERT_EQ(vm.SetHotkey(HotkeyAction::Fade, Hotkey{}), std::nullopt);
  Settle();
  EXPECT_EQ(Read("FadeHotkeyCombo", "text").toString(), "");
  EXPECT_EQ(AccessibleText("FadeSwitch", QAccessible::Description), "");
}

TEST_F(PresentPanelTest, WithoutAViewModelTheRowsAreEmptyAndChoosingDoesNothing) {
  const auto* present = qobject_cast<PresentTab*>(window_->PresentHandlers());
  ASSERT_NE(present, nullptr);
  EXPECT_TRUE(present->PenColours().isEmpty());
  EXPECT_TRUE(present->WaveColours().isEmpty());
  EXPECT_FALSE(present->PenColour().isValid());
  // Nothing to compare here: the call only has to return without a view model.
  present->OnPenColourChosen(QColor(Qt::red));
  EXPECT_EQ(present->OnAddSavedTextClick(), -1);
  EXPECT_EQ(ColourRows::InkIndex(QColor("#0A6CFF")), 3);
  // An unknown colour and an invalid one both give 0, so 0 alone does not prove a match.
  EXPECT_EQ(ColourRows::InkIndex(QColor("#123456")), 0);
  EXPECT_EQ(ColourRows::InkIndex(QColor()), 0);
}

// The panel's picture; at a scale of 1.5 in its own process (the scale is read when the
// application starts).
TEST_F(PresentPanelTest, Picture) {
  OnPresent();
  const double scale = window_->WindowScale();
  const QImage picture = Picture(scale > 1 ? "present-panel-scale-1.5" : "present-panel-scale-1");
  // The cast drops the fraction: a width of 1001 at 1.5 is 1501.5 and must give 1501.
  EXPECT_EQ(picture.width(), static_cast<int>(Window().width() * scale));
  EXPECT_TRUE(Shows("PenColorRow"));
  EXPECT_TRUE(Shows("WaveColorRow"));
}

TEST(PresentPanelScaleTest, TheScaledPanelDraws) {
  // Without this skip the scaled process could start another one in turn.
  if (std::getenv("PELMORANT_SCALED_WINDOW_RUN")) GTEST_SKIP() << "this is the scaled process";
  EXPECT_TRUE(testing::PassesScaled("PresentPanelTest.Picture"));
}

}  // namespace
}  // namespace pelmorant
