/*
 * Attaches the main window to its view model and checks, through scene items looked up by name,
 * what the window shows, where focus is and which timers run. A test calls Attached or
 * AttachedWithClip, acts through clicks, pointer moves or view model calls, and lets the scene
 * settle where its state follows later. The toast and recording timers are fired by hand, so that
 * no test has to sit out their intervals. Whatever attaching depends on, such as the saved tab or
 * a fake screen capture, is put in place before that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "support/FakeScreenCapture.h"

namespace pelmorant {
namespace {

using MainWindowAttachTest = testing::MainWindowScene;

// The saved tab and the tab the window opens on.
class MainWindowRestoreTest : public testing::MainWindowScene,
                              public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(MainWindowRestoreTest, AttachingOpensTheSavedTabWithFocusOnSwitch) {
  // Puts the startup panel up first, so that its absence further down shows that attaching took it
  // away.
  window_->ShowStarting();
  // Written before attaching, since the window picks its first tab from this file then. For the
  // first pair the file holds {"railTab": "Edit"}.
  testing::WriteText(folder_ / "app.json", std::string(R"({"railTab": ")") + GetParam().first + "\"}");
  // With a Clip selected, so that the switch can be used.
  AttachedWithClip();
  EXPECT_TRUE(Shows("MainContent"));
  EXPECT_FALSE(Shows("StartupPanel"));
  EXPECT_EQ(window_->SelectedTab().toStdString(), GetParam().second);
  EXPECT_EQ(Read("PageTitle", "text").toString().toStdString(), GetParam().second);
  // The panel flag has to follow the tab that was opened, not the name that was saved: "Nowhere"
  // opens Clips, so the flag is true, while "Edit" opens Video, so it is false.
  EXPECT_EQ(vm_->ClipsPanelOpen(), std::string(GetParam().second) == "Clips");
  // Focus is demanded just where the switch button is visible; a tab that hides the button passes
  // without it.
  EXPECT_TRUE(Focused("SwitchButton") || !Shows("SwitchButton"));
}

// The three cases are a saved name that differs from its tab's name ("Edit" opens Video), a name
// that matches no tab and falls back to Clips, and a name that stands for itself.
INSTANTIATE_TEST_SUITE_P(SavedTabs, MainWindowRestoreTest,
                         ::testing::Values(std::pair("Edit", "Video"), std::pair("Nowhere", "Clips"),
                                           std::pair("Clips", "Clips")));

TEST_F(MainWindowAttachTest, OnClipsTheSwitchButtonHasFocus) {
  AttachedWithClip();
  EXPECT_EQ(window_->SelectedTab(), "Clips");
  EXPECT_TRUE(Shows("ClipsPreviewBar"));
  EXPECT_TRUE(Focused("SwitchButton"));
  Picture("main-window-clips");
}

TEST_F(MainWindowAttachTest, AToastWithAPathOffersShowInFolderAndOneWithoutDoesNot) {
  MainViewModel& vm = Attached();
  vm.ShowToast("Snapshot saved", "/tmp/snapshot.png");
  Settle();
  EXPECT_TRUE(Shows("Toast"));
  EXPECT_EQ(Read("ToastText", "text").toString(), "Snapshot saved");
  EXPECT_TRUE(Shows("ToastActionButton"));
  EXPECT_EQ(Read("ToastActionButton", "text").toString(), "Show in folder");
  EXPECT_EQ(Read("ToastActionButton", "accessibleName").toString(), "Show in folder: Snapshot saved");
  // Shown over the first toast without closing it, so the button has to disappear because the new
  // toast has no path, not because the toast went away.
  vm.ShowToast("Copied");
  Settle();
  EXPECT_EQ(Read("ToastText", "text").toString(), "Copied");
  EXPECT_FALSE(Shows("ToastActionButton"));
  // The name was built from the first toast's text. Left in place, it would still describe a
  // picture that the shown toast says nothing about.
  EXPECT_EQ(Read("ToastActionButton", "accessibleName").toString(), "");
}

TEST_F(MainWindowAttachTest, ANewToastReplacesTheShownOneAndTheTimerHidesIt) {
  MainViewModel& vm = Attached();
  QTimer* timer = Timer("ToastTimer");
  ASSERT_NE(timer, nullptr);
  vm.ShowToast("First");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 4000);
  // Stopped by hand, so that an active timer after the next toast can come from that toast alone.
  timer->stop();
  vm.ShowToast("Second");
  EXPECT_TRUE(timer->isActive()) << "the new toast restarts the time";
  EXPECT_EQ(Read("ToastText", "text").toString(), "Second");
  // Stands for the 4000 ms running out.
  Fire(timer);
  Settle();
  EXPECT_EQ(vm.Toast(), nullptr);
  EXPECT_FALSE(Shows("Toast"));
}

TEST_F(MainWindowAttachTest, ThePointerOverTheToastHoldsItAndLeavingRestartsTheTime) {
  MainViewModel& vm = Attached();
  QTimer* timer = Timer("ToastTimer");
  vm.ShowToast("Held");
  Settle();
  MoveTo("ToastText");
  EXPECT_FALSE(timer->isActive()) << "held while the pointer is over it";
  // Showing a toast normally starts the timer, as the test above checks. Under the pointer it must
  // not, or the text would vanish while someone is reading it.
  vm.ShowToast("Still held");
  EXPECT_FALSE(timer->isActive()) << "a new toast under the pointer stays held";
  MoveAway();
  EXPECT_TRUE(timer->isActive());
  // A timer started afresh has nearly all of its 4000 ms left; the bound of 3000 leaves a second
  // of slack for a slow run.
  EXPECT_EQ(timer->remainingTime() > 3000, true);
  Fire(timer);
  EXPECT_EQ(vm.Toast(), nullptr);
}

TEST_F(MainWindowAttachTest, FocusInsideTheToastHoldsItAndFocusLeavingReleasesIt) {
  MainViewModel& vm = Attached();
  QTimer* timer = Timer("ToastTimer");
  // The path is needed here: it gives the toast its action button, and so something inside it that
  // can take focus.
  vm.ShowToast("Saved", "/tmp/saved.png");
  Settle();
  Item("ToastActionButton")->forceActiveFocus();
  EXPECT_FALSE(timer->isActive());
  Item("SwitchButton")->forceActiveFocus();
  EXPECT_TRUE(timer->isActive());
}

TEST_F(MainWindowAttachTest, ClosingTheErrorBarClearsTheError) {
  MainViewModel& vm = Attached();
  vm.ShowError("Something broke.");
  Settle();
  EXPECT_TRUE(Shows("ErrorBar"));
  Click("ErrorBarCloseButton");
  // The close button has to reach the view model. Hiding the bar alone would leave the error set
  // there.
  EXPECT_EQ(vm.ErrorMessage(), std::nullopt);
  EXPECT_FALSE(vm.HasError());
  EXPECT_FALSE(Shows("ErrorBar"));
}

TEST_F(MainWindowAttachTest, OnlyTheCloseButtonDismissesTheCameraHintAndTheSystemNotice) {
  MainViewModel& vm = Attached();
  for (const char* bar : {"CameraHint", "SystemNotice"}) {
    SCOPED_TRACE(bar);
    QQuickItem* item = Item(bar);
    item->setProperty("open", true);
    EXPECT_TRUE(item->isVisible());
    item->setProperty("open", false);  // its binding closing it
    EXPECT_FALSE(item->isVisible());
  }
  // Closing through the property must leave the preference unset, or a hint that was hidden for
  // some other reason would count as seen and not come back.
  EXPECT_FALSE(vm.Preferences()->CameraHintSeen);
  Item("CameraHint")->setProperty("open", true);
  Click("CameraHintCloseButton");
  EXPECT_TRUE(vm.Preferences()->CameraHintSeen);
  EXPECT_FALSE(Shows("CameraHint"));
}

TEST_F(MainWindowAttachTest, TheChipShowsOneBadgeForTheIndicatorAndNamesItsText) {
  MainViewModel& vm = Attached();
  const char* const kinds[] = {"Live", "StandIn", "Switching", "CameraUnavailable"};
  // Tries all sixteen pairs: VisibleFor must hold exactly where kind and name belong together. The
  // cast from i relies on the names in kinds standing in the numeric order of IndicatorKind.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(MainWindow::VisibleFor(static_cast<IndicatorKind>(i), kinds[j]), i == j);
  }
  // Starting, then Live with frames, then the camera lost.
  std::vector<IndicatorKind> seen;
  // Gathers every visible badge and compares the list with the one expected name, so a missing
  // badge fails as surely as a second one. Item names are built from the enum name: Live gives
  // LiveBadge and LiveText. Each call also records the indicator for the checks at the end.
  const auto expectOneBadge = [&] {
    seen.push_back(vm.Indicator());
    std::vector<std::string> shown;
    for (const char* kind : kinds) {
      if (Shows((std::string(kind) + "Badge").c_str())) shown.push_back(kind);
    }
    EXPECT_EQ(shown, std::vector<std::string>{std::string(*EnumName(vm.Indicator()))});
    EXPECT_EQ(Read((std::string(*EnumName(vm.Indicator())) + "Text").c_str(), "text").toString().toStdString(),
              vm.IndicatorText());
    EXPECT_FALSE(Shows("RecordingBadge"));
    EXPECT_EQ(Read("StatusChip", "accessibleName").toString().toStdString(), vm.IndicatorText());
  };
  expectOneBadge();
  Tick();
  Tick();
  expectOneBadge();
  LoseCamera();
  expectOneBadge();
  // Without these two checks the test would also pass if the indicator stayed at one kind
  // throughout.
  EXPECT_NE(std::find(seen.begin(), seen.end(), IndicatorKind::Live), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), IndicatorKind::CameraUnavailable), seen.end());
}

TEST_F(MainWindowAttachTest, TheHalfSecondTimerRunsWhileAScreenRecordingRuns) {
  const auto capture = std::make_shared<testing::FakeScreenCapture>(*ui_, (folder_ / "recordings").string());
  std::filesystem::create_directories(folder_ / "recordings");
  testing::WriteText(folder_ / "recordings" / "Pelmorant 1.mp4", "mp4");
  capture->next = std::make_shared<testing::FakeScreenRecording>((folder_ / "recordings" / "Pelmorant 1.mp4").string());
  // Set before Attached, so that the view model starts out with the fake capture.
  screenCapture_ = capture;
  MainViewModel& vm = Attached();
  QTimer* timer = Timer("RecordingTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  Run(vm.StartOrStopScreenRecordingAsync());
  ASSERT_TRUE(vm.IsScreenRecording());
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 500);
  // Runs the timer's handler once while the recording is on, without waiting for the 500 ms.
  Fire(timer);
  Run(vm.StartOrStopScreenRecordingAsync());
  // The second call stops the recording. Its end is waited for through the event loop, and the
  // timer is looked at after that.
  EXPECT_TRUE(testing::RunEventsUntil([&] { return !vm.IsScreenRecording(); }));
  EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowAttachTest, SettingsNeverShowsASidePanel) {
  MainViewModel& vm = Attached();
  Click("RailSettings");
  EXPECT_EQ(window_->SelectedTab(), "Settings");
  EXPECT_EQ(vm.SelectedRailTab(), "Settings");
  EXPECT_EQ(Read("PageTitle", "text").toString(), "Settings");
  EXPECT_FALSE(Shows("SidePanel"));
  EXPECT_FALSE(Shows("SidePanelToggleButton"));
  EXPECT_FALSE(vm.ClipsPanelOpen());
  // Going back to a tab with a side panel shows that Settings hid it for itself only and left no
  // lasting state behind.
  Click("RailCamera");
  EXPECT_TRUE(Shows("SidePanel"));
  EXPECT_TRUE(Shows("CameraSidePanel"));
  EXPECT_TRUE(Shows("PreviewArea"));
  EXPECT_FALSE(Shows("ClipsPreviewBar"));
}

TEST_F(MainWindowAttachTest, HidingVideosPanelShowsTheStripAndMovesFocusToItsButton) {
  MainViewModel& vm = Attached();
  Click("RailVideo");
  EXPECT_TRUE(Shows("SidePanel"));
  EXPECT_TRUE(Shows("SidePanelToggleButton"));
  EXPECT_FALSE(Shows("ShowPanelStrip"));
  Click("SidePanelToggleButton");
  EXPECT_TRUE(vm.SidePanelHidden());
  EXPECT_FALSE(Shows("SidePanel"));
  EXPECT_TRUE(Shows("ShowPanelStrip"));
  // The button that was clicked is gone with its panel, so focus moves to its counterpart in the
  // strip; otherwise keyboard users would lose their place. Showing the panel again moves it back
  // the same way.
  EXPECT_TRUE(Focused("SidePanelShowButton"));
  Click("RailText");
  EXPECT_TRUE(Shows("SidePanel")) << "only Video and Photo hide their panel";
  // Visiting Text did not reset the hidden flag: back on Video the strip is there again, which the
  // next click relies on.
  Click("RailVideo");
  Click("SidePanelShowButton");
  EXPECT_FALSE(vm.SidePanelHidden());
  EXPECT_TRUE(Shows("SidePanel"));
  EXPECT_TRUE(Focused("SidePanelToggleButton"));
}

TEST_F(MainWindowAttachTest, DeselectingTheRailKeepsItsTab) {
  Attached();
  Click("RailOverlays");
  // A click with Ctrl would take the selection off the selected rail entry. The rail has to keep
  // index 1, since the window always needs a tab to show.
  Click("RailOverlays", Qt::ControlModifier);
  EXPECT_EQ(window_->SelectedTab(), "Overlays");
  EXPECT_EQ(Read("Rail", "selectedIndex").toInt(), 1);
  EXPECT_EQ(Read("PageTitle", "text").toString(), "Overlays");
}

TEST_F(MainWindowAttachTest, ThePresentPanelIsPublishedOnlyWhenItChanges) {
  Attached();
  std::vector<std::optional<InkRect>> published;
  // Subscribed after attaching, so that anything published during the attach is not counted.
  window_->PresentPanelChanged.Subscribe([&](const std::optional<InkRect>& panel) { published.push_back(panel); });
  Click("RailOverlays");
  EXPECT_TRUE(published.empty()) << "none before, none now";
  Click("RailPresent");
  ASSERT_EQ(published.size(), 1u);
  ASSERT_TRUE(published[0].has_value());
  EXPECT_GT(published[0]->Width, 0);
  // Publishing again with an unchanged rectangle must add nothing.
  window_->PublishPresentPanel();
  EXPECT_EQ(published.size(), 1u);
  Window().resize(Window().width() + 40, Window().height());
  // One resize may publish several times while the layout follows, so the wait is for a wider
  // panel and not for a count. The count is taken anew after Settle.
  EXPECT_TRUE(
      testing::RunEventsUntil([&] { return published.back() && published.back()->Width > published[0]->Width; }));
  Settle();
  const std::size_t count = published.size();
  Click("RailClips");
  ASSERT_EQ(published.size(), count + 1);
  // Leaving Present publishes exactly once more, with an empty value that tells subscribers the
  // panel is gone.
  EXPECT_FALSE(published.back().has_value());
}

TEST_F(MainWindowAttachTest, QuittingLetsTheCloseGoAheadAndAsksNothingWithoutPhotos) {
  MainViewModel& vm = Attached();
  window_->PrepareToQuit();
  vm.ShowToast("Too late");
  Settle();
  EXPECT_FALSE(Shows("Toast"));
  std::optional<bool> confirmed;
  // The window and the result come in as parameters, which the coroutine frame keeps. Captures
  // would live in the lambda object, which is a temporary here.
  Run([](MainWindow& window, std::optional<bool>& out) -> Task<> {
    Task<bool> confirm = window.ConfirmQuitWithUnsavedPhotosAsync();
    out = co_await std::move(confirm);
  }(*window_, confirmed));
  EXPECT_EQ(confirmed, true);
  // close() returns true when the window accepts the close event, which it does once PrepareToQuit
  // has run.
  EXPECT_TRUE(Window().close());
}

}  // namespace
}  // namespace pelmorant
