// The Recording tab over the main view model and a fake capture service, offscreen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <filesystem>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "model/addons/IAddOnDownloads.h"
#include "model/addons/IAddOnStore.h"
#include "viewmodels/preferences/AppPreferences.h"
#include "support/FakeEditEngine.h"
#include "support/FakeScreenCapture.h"
#include "support/Files.h"
#include "viewmodels/addons/AddOns.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::FakeScreenCapture;
using testing::FakeScreenRecording;
using testing::RunEventsUntil;

// No add-on is installed, and none downloads.
class EmptyAddOnStore final : public IAddOnStore {
 public:
  std::optional<fs::path> Folder(const AddOn&) const override { return std::nullopt; }
  bool HasOtherVersion(const AddOn&) const override { return false; }
  // Returns at once without asking for a download or reporting progress, so an add-on is still
  // missing after an install.
  void Install(const AddOn&, IAddOnDownloads&, const ByteProgress&, std::stop_token) override {}
  void Remove(const AddOn&) override {}
};
class NoAddOnDownloads final : public IAddOnDownloads {
 public:
  std::unique_ptr<HttpResponse> Open(const std::string&, std::stop_token) override { return nullptr; }
};

// Fixture that puts a fake capture service under the window. The order is: fill capture_->mics and
// call Saved if the test needs them, then OnRecording to attach the view model and open the tab.
// For a recording, Prepare comes before ClickRecord, and Stop ends it. Tests script the fake
// through capture_ and read back from it what the tab asked for.
class RecordingTabTest : public testing::MainWindowScene {
 protected:
  RecordingTabTest() {
    fs::create_directories(recordings_);
    screenCapture_ = capture_;
  }

  // Saves `settings` as the screen recording's preferences in "app.json".
  void Saved(const ScreenRecordingSettings& settings) {
    // Starts from default preferences and sets only the screen recording's part. Call it before
    // the view model is attached, as the tests here do.
    AppPreferences preferences;
    preferences.ScreenRecording = settings;
    ASSERT_TRUE(preferences.Save(folder_.Path()).Ok());
  }
  std::string AppJson() const { return testing::ReadText(folder_ / "app.json"); }

  MainViewModel& OnRecording() {
    MainViewModel& vm = Attached();
    Click("RailRecording");
    // Renders one frame, so the page and its side panel have their sizes before the first click.
    Window().grabWindow();
    return vm;
  }
  void ClickInPanel(const char* name) { ClickInside("RecordingSidePanel", name); }
  void ClickInPage(const char* name) { ClickInside("RecordingScroller", name); }
  // The user picks item `index` of the named picker.
  void Choose(const char* name, int index) {
    QQuickItem* picker = Item(name);
    ASSERT_NE(picker, nullptr) << name;
    picker->setProperty("currentIndex", index);
    // A change of currentIndex from code does not emit "activated", which a ComboBox sends for a
    // user's choice. This route also passes by the popup, so it can pick an item that is disabled
    // there. There is no Settle here: wait for whatever follows through the event loop.
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, index));
  }
  int IndexOf(const char* name) { return Read(name, "currentIndex").toInt(); }
  QString Text(const char* name) { return Read(name, "text").toString(); }
  void Key(int key) {
    // Press and release both go to the window, which hands them to the item with the active focus,
    // so focus the control first.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier);
      QCoreApplication::sendEvent(&Window(), &event);
    }
    Settle();
  }

  // A recording that writes `name` in the recordings folder.
  std::shared_ptr<FakeScreenRecording> Prepare(const std::string& name = "Pelmorant 1.mp4") {
    const fs::path path = recordings_ / name;
    // The file must really exist: editing a saved recording whose file is gone ends in an error
    // message.
    testing::WriteText(path, "mp4");
    // The fake hands out this recording at the next start. It is returned so that a test can set
    // its elapsed time or raise its level.
    capture_->next = std::make_shared<FakeScreenRecording>(path.string());
    return capture_->next;
  }
  void ClickRecord() { ClickInPage("RecordScreenButton"); }
  void Stop() {
    // The same button starts and stops. The end arrives through the event loop, hence the wait,
    // and vm_ must already be set.
    ClickRecord();
    EXPECT_TRUE(RunEventsUntil([&] { return !vm_->IsScreenRecording(); }));
    Settle();
  }

  // Declared before capture_ because capture_'s initialiser reads it. Both are ready by the time
  // the constructor's body runs.
  fs::path recordings_ = folder_ / "recordings";
  std::shared_ptr<FakeScreenCapture> capture_ = std::make_shared<FakeScreenCapture>(*ui_, recordings_.string());
};

TEST_F(RecordingTabTest, TheBubbleGroupWritesItsMembers) {
  MainViewModel& vm = OnRecording();
  EXPECT_FALSE(Shows("BubbleHint"));
  ClickInPanel("BubbleSwitch");
  EXPECT_TRUE(vm.BubbleOpen());
  EXPECT_TRUE(Shows("BubbleHint"));
  Choose("BubbleShapePicker", 1);
  EXPECT_EQ(vm.BubbleShapeIndex(), 1);
  // The old value is read first and only a change is expected, so the test does not depend on the
  // default.
  const bool mirrored = vm.BubbleMirror();
  ClickInPanel("BubbleMirrorSwitch");
  EXPECT_NE(vm.BubbleMirror(), mirrored);
  const bool snapping = vm.BubbleSnapToCorner();
  ClickInPanel("BubbleSnapSwitch");
  EXPECT_NE(vm.BubbleSnapToCorner(), snapping);
  Choose("BubbleCropPicker", 1);
  EXPECT_EQ(vm.BubbleCropIndex(), 1);
  EXPECT_EQ(Text("BubbleZoomTip"), "It keeps your zoom: Ctrl+scroll over the Bubble.");
}

TEST_F(RecordingTabTest, WithoutFaceSensingFollowFaceIsDisabledAndAKeyboardStepOntoItSpringsBack) {
  MainViewModel& vm = OnRecording();
  ASSERT_FALSE(vm.CanBubbleFollowFace());
  // An ASSERT, because the note is dereferenced below.
  ASSERT_TRUE(vm.BubbleCropNote());
  EXPECT_TRUE(Shows("BubbleCropNote"));
  EXPECT_EQ(Text("BubbleCropNote").toStdString(), *vm.BubbleCropNote());

  QQuickItem* picker = Item("BubbleCropPicker");
  // The popup creates its items when it opens, so they cannot be looked up before that.
  QMetaObject::invokeMethod(picker->property("popup").value<QObject*>(), "open");
  ASSERT_TRUE(RunEventsUntil([&] { return Item("BubbleCropItem2") != nullptr; }));
  EXPECT_TRUE(Read("BubbleCropItem1", "enabled").toBool());
  EXPECT_FALSE(Read("BubbleCropItem2", "enabled").toBool());
  EXPECT_EQ(Text("BubbleCropItem1"), "Manual: Ctrl+scroll to zoom, Ctrl+drag to move");
  // Closed again so that the Down keys step the picker itself and not the open list.
  QMetaObject::invokeMethod(picker->property("popup").value<QObject*>(), "close");
  Settle();

  picker->forceActiveFocus();
  // From item 0 to item 1, Manual, which is allowed and reaches the view model.
  Key(Qt::Key_Down);
  EXPECT_EQ(vm.BubbleCropIndex(), 1);
  // The key can reach item 2 although the list shows it disabled. The view model keeps 1, and the
  // picker goes back to 1 through the event loop.
  Key(Qt::Key_Down);
  EXPECT_TRUE(RunEventsUntil([&] { return IndexOf("BubbleCropPicker") == 1; }));
  EXPECT_EQ(vm.BubbleCropIndex(), 1);
}

TEST_F(RecordingTabTest, FollowFaceWithTheFaceAddOnMissingShowsTheCurrentCropWhileItDownloads) {
  // Made by hand and not through OnRecording, because the add-ons have to be in the view model
  // before the window attaches to it.
  MakeViewModel();
  auto addOns = std::make_shared<AddOns>(std::vector<AddOn>{{"ai", "Runtime", "1", std::make_shared<std::vector<AddOnFile>>()},
                                                            {"face", "Face finder", "1", std::make_shared<std::vector<AddOnFile>>()}},
                                         std::make_shared<EmptyAddOnStore>(),
                                         std::make_shared<NoAddOnDownloads>(), ui_, pool_);
  vm_->SetAddOns(addOns);
  window_->Attach(vm_, cameraEngine_);
  Click("RailRecording");
  ASSERT_TRUE(vm_->CanBubbleFollowFace()) << "it can, once the add-ons are in";
  // Item 2 is Follow face. Choosing it with the add-on missing opens the prompt, and the picker
  // returns to crop 0, which is still the one in use.
  Choose("BubbleCropPicker", 2);
  EXPECT_TRUE(RunEventsUntil([&] { return addOns->IsPrompting(); }));
  EXPECT_TRUE(RunEventsUntil([&] { return IndexOf("BubbleCropPicker") == 0; }));
  EXPECT_EQ(vm_->BubbleCropIndex(), 0);
  // Closes the prompt, so that it is not left open when the test ends.
  addOns->Cancel();
  Settle();
}

TEST_F(RecordingTabTest, TheEstimateFollowsQualityAndARecordingDisablesTheOptionsButTheSoundLevel) {
  MainViewModel& vm = OnRecording();
  // 450 MB in 10 minutes is 0.75 MB a second; the quality chosen next makes it 1 MB a second, or
  // 600 MB.
  EXPECT_EQ(Text("SizeEstimate"), "\u2248 450 MB per 10 minutes");
  Choose("QualityPicker", 2);
  EXPECT_EQ(vm.ScreenQualityIndex(), 2);
  EXPECT_EQ(Text("SizeEstimate"), "\u2248 600 MB per 10 minutes");
  Choose("FrameRatePicker", 1);
  EXPECT_EQ(vm.ScreenFrameRateIndex(), 1);

  const char* fixed[] = {"QualityPicker", "FrameRatePicker", "MicrophoneSwitch", "MicrophonePicker",
                         "SystemSoundSwitch"};
  // Enabled before the recording, so the second loop shows that the recording is what disables
  // them.
  for (const char* name : fixed) EXPECT_TRUE(Read(name, "enabled").toBool()) << name;
  Prepare();
  ClickRecord();
  ASSERT_TRUE(vm.IsScreenRecording());
  for (const char* name : fixed) EXPECT_FALSE(Read(name, "enabled").toBool()) << name;
  EXPECT_TRUE(Read("SoundLevelSwitch", "enabled").toBool());
  const bool level = vm.ShowAudioLevelWhileRecording();
  // Clicked and not just read as enabled: the change must reach the view model during the
  // recording.
  ClickInPanel("SoundLevelSwitch");
  EXPECT_NE(vm.ShowAudioLevelWhileRecording(), level);
  Stop();
}

TEST_F(RecordingTabTest, TheSavedMicrophoneShowsInARefilledListAndOnlyAChoiceWritesIt) {
  // Filled before the tab first opens, so that the saved "mic-c" is found at index 2.
  capture_->mics = {{"mic-a", "Headset"}, {"mic-b", "Built-in"}, {"mic-c", "Desk"}};
  ScreenRecordingSettings settings;
  settings.MicrophoneId = "mic-c";
  Saved(settings);
  MainViewModel& vm = OnRecording();
  // The whole file's text is kept. Clearing a picker's list also moves its current index, and if
  // that counted as a choice, the saved microphone would be overwritten; comparing the texts would
  // show it.
  const std::string stored = AppJson();
  EXPECT_EQ(IndexOf("MicrophonePicker"), 2);
  EXPECT_EQ(Read("MicrophonePicker", "displayText").toString(), "Desk");
  // Another tab and back lists the microphones again: clear, then fill.
  Click("RailClips");
  Click("RailRecording");
  EXPECT_EQ(IndexOf("MicrophonePicker"), 2);
  EXPECT_EQ(AppJson(), stored);
  EXPECT_FALSE(Shows("MicrophoneNote"));

  // A real choice, unlike the refill above, does write: index 0 stores "mic-a".
  Choose("MicrophonePicker", 0);
  EXPECT_EQ(vm.MicrophoneIndex(), 0);
  EXPECT_EQ(AppPreferences::TryLoad(folder_.Path()).Value().ScreenRecording->MicrophoneId, "mic-a");

  // The empty list is noticed when the tab is opened again, not at once.
  capture_->mics.clear();
  Click("RailClips");
  Click("RailRecording");
  EXPECT_TRUE(Shows("MicrophoneNote"));
  EXPECT_EQ(Text("MicrophoneNote"), "No microphone found.");
}

TEST_F(RecordingTabTest, ADeniedMicrophoneOpensTheBarAndRecordingWithoutItClosesTheBarFirst) {
  MainViewModel& vm = OnRecording();
  EXPECT_FALSE(Shows("MicrophoneDeniedBar"));
  // The denial is recognised by this error text. It opens the bar in place of the general error
  // message, which is why ErrorMessage stays empty below.
  capture_->startError = std::string(IScreenCapture::kMicrophoneDenied);
  ClickRecord();
  EXPECT_TRUE(Shows("MicrophoneDeniedBar"));
  EXPECT_EQ(Read("MicrophoneDeniedBar", "message").toString(),
            "The system's privacy settings keep Pelmorant from the microphone. Allow it there, or record without the "
            "microphone.");
  EXPECT_EQ(Text("MicrophonePrivacyLink"), "Open sound settings");
  EXPECT_FALSE(vm.ErrorMessage());
  Picture("recording-tab-microphone-denied");
  ClickInPage("MicrophonePrivacyLink");
  EXPECT_EQ(capture_->privacyOpenings, 1);

  // The start waits at the gate: the bar has closed before it.
  capture_->startGate = std::make_shared<OneShotResult<bool>>();
  // The second start fails for another reason, so its failure must not bring the bar back.
  capture_->startError = "The display is gone.";
  ClickInPage("RecordWithoutMicrophoneButton");
  // The fake notes the choices of every start: the denied one, then this one. The count reaches 2
  // while the start still waits at the gate, so the checks below see the state before it ends.
  ASSERT_TRUE(RunEventsUntil([&] { return capture_->choices.size() == 2; }));
  EXPECT_FALSE(Shows("MicrophoneDeniedBar"));
  EXPECT_FALSE(vm.IsMicrophoneDenied());
  EXPECT_FALSE(capture_->choices.back().Microphone);
  // Only now does the start go on and report its error.
  capture_->startGate->Complete(true);
  EXPECT_TRUE(RunEventsUntil([&] { return vm.ErrorMessage().has_value(); }));
  EXPECT_EQ(vm.ErrorMessage(), "Could not start the screen recording: The display is gone.");
  EXPECT_FALSE(Shows("MicrophoneDeniedBar"));
}

TEST_F(RecordingTabTest, TheStatusShowsTheTimeThenTheSavedFileWhoseEditSelectsVideoOnlyWhenItOpens) {
  MainViewModel& vm = OnRecording();
  const auto editEngine = std::make_shared<testing::FakeEditEngine>(*ui_);
  vm.SetEditEngine(editEngine);
  EXPECT_FALSE(Shows("ScreenRecordingStatusPanel"));
  const auto recording = Prepare();
  // Seven seconds in ticks, which the status shows as "0:07".
  recording->elapsed = TimeSpan(7 * kTicksPerSecond);
  ClickRecord();
  ASSERT_TRUE(vm.IsScreenRecording());
  EXPECT_EQ(Text("RecordScreenButton").toStdString(), vm.ScreenRecordButtonText());
  // The timer is fired by hand, so the test does not wait for real time to pass.
  Fire(Timer("RecordingTimer"));
  Settle();
  EXPECT_EQ(Text("ScreenRecordingStatus"), "Recording 0:07");
  EXPECT_FALSE(Shows("EditLastRecordingButton"));
  Picture("recording-tab-recording");
  Stop();
  EXPECT_EQ(Text("ScreenRecordingStatus"), "Saved Pelmorant 1.mp4");
  ASSERT_TRUE(Shows("EditLastRecordingButton"));

  ClickInPage("EditLastRecordingButton");
  EXPECT_TRUE(RunEventsUntil([&] { return window_->SelectedTab() == "Video"; }));

  // The edit above moved the window to the Video tab. Going back first lets the last check show
  // that a failed edit stays on Recording.
  Click("RailRecording");
  // With its file gone the recording cannot be edited: an error shows and the tab does not change.
  fs::remove(recordings_ / "Pelmorant 1.mp4");
  ClickInPage("EditLastRecordingButton");
  EXPECT_TRUE(RunEventsUntil([&] { return vm.ErrorMessage().has_value(); }));
  EXPECT_EQ(window_->SelectedTab(), "Recording");
}

TEST_F(RecordingTabTest, RecentRecordingsShowTheirTextsAndEachButtonActsOnItsOwnRow) {
  MainViewModel& vm = OnRecording();
  EXPECT_TRUE(Shows("RecentRecordingsNote"));
  EXPECT_EQ(Text("RecentRecordingsNote"), "Your Screen Recordings show here.");
  EXPECT_EQ(Item("RecentRecordings")->childItems().size(), 1) << "the repeater alone";
  Picture("recording-tab-idle");

  const auto editEngine = std::make_shared<testing::FakeEditEngine>(*ui_);
  vm.SetEditEngine(editEngine);
  Prepare("Pelmorant 1.mp4");
  ClickRecord();
  Stop();
  Prepare("Pelmorant 2.mp4");
  ClickRecord();
  Stop();
  EXPECT_FALSE(Shows("RecentRecordingsNote"));
  ASSERT_TRUE(Shows("RecentRowPelmorant 1.mp4"));
  ASSERT_EQ(vm.RecentScreenRecordings()->Count(), 2u);
  // Found by name, so the test does not depend on the order of the list. The two ASSERTs above
  // make sure that the row is there.
  const auto first = *std::find_if(vm.RecentScreenRecordings()->Items().begin(),
                                   vm.RecentScreenRecordings()->Items().end(),
                                   [](const auto& item) { return item->Name == "Pelmorant 1.mp4"; });
  EXPECT_EQ(Text("RecentNamePelmorant 1.mp4"), "Pelmorant 1.mp4");
  EXPECT_EQ(Text("RecentDetailPelmorant 1.mp4").toStdString(), first->DetailText());
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(Item("RecentRowContentPelmorant 1.mp4"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(QAccessible::Name).toStdString(), first->AccessibleName());
  QAccessibleInterface* open = QAccessible::queryAccessibleInterface(Item("RecentOpenPelmorant 1.mp4"));
  EXPECT_EQ(open->text(QAccessible::Name), "Open Pelmorant 1.mp4");

  // Drops whatever the two recordings left in the list, so that only the click below is compared.
  capture_->revealed.clear();
  ClickInPage("RecentOpenPelmorant 1.mp4");
  ClickInPage("RecentRevealPelmorant 1.mp4");
  // Comparing whole lists shows that this row's path was passed once and the other row's not at
  // all.
  EXPECT_EQ(capture_->opened, std::vector<std::string>{first->Path});
  EXPECT_EQ(capture_->revealed, std::vector<std::string>{first->Path});
  // A button handing in anything but a row does nothing.
  QObject* tab = window_->RecordingHandlers();
  QMetaObject::invokeMethod(tab, "OnOpenRecentRecordingClick", Q_ARG(QObject*, Item("RecentRecordings")));
  QMetaObject::invokeMethod(tab, "OnOpenRecentRecordingClick", Q_ARG(QObject*, nullptr));
  EXPECT_EQ(capture_->opened.size(), 1u);

  ClickInPage("RecentEditPelmorant 1.mp4");
  EXPECT_TRUE(RunEventsUntil([&] { return window_->SelectedTab() == "Video"; }));
  // The Video tab alone would not tell which row was used; the engine's "Probe" call names the
  // file.
  EXPECT_NE(std::find(editEngine->Calls.begin(), editEngine->Calls.end(), "Probe " + first->Path),
            editEngine->Calls.end());
}

// Pictures of the target in turn: red, then blue, then none.
class RecordingTargetCardTest : public RecordingTabTest {
 protected:
  RecordingTargetCardTest() {
    screenTargetPicture_ = [this](const CaptureCandidate&) -> std::optional<ScreenPicture> {
      // Counts from 0: the first call gives red, the second blue, and each one after that no
      // picture.
      const int taken = pictures_++;
      if (taken >= 2) return std::nullopt;
      const std::uint8_t blue = taken == 0 ? 0 : 255;
      const std::uint8_t red = taken == 0 ? 255 : 0;
      auto bgra = std::make_shared<std::vector<std::uint8_t>>();
      // 16 × 9 pixels of four bytes each, 576 in all, in the order blue, green, red, alpha. Red is
      // therefore {0, 0, 255, 255}.
      for (int i = 0; i < 16 * 9; ++i) bgra->insert(bgra->end(), {blue, 0, red, 255});
      return ScreenPicture{.Bgra = bgra, .Width = 16, .Height = 9};
    };
    ScreenRecordingSettings settings;
    // A saved target is what makes the tab take a picture. The constructor saves it, so it is
    // there before any view model is attached.
    settings.Target = FakeScreenCapture::kDisplay.Target;
    Saved(settings);
  }
  // The colour in the middle of the target's frame once its picture has loaded.
  QColor Middle() {
    // Status 2 is Loading in Qt Quick's Image, so this waits until the picture is ready, has
    // failed or is empty.
    EXPECT_TRUE(RunEventsUntil([&] { return Read("TargetPicture", "status").toInt() != 2; }));
    QQuickItem* frame = Item("TargetFrame");
    const QPointF middle = frame->mapToScene(QPointF(frame->width() / 2, frame->height() / 2));
    const QImage picture = Picture("recording-target");
    // The frame's middle is in scene units but the grabbed image is in device pixels: at a ratio
    // of 1.5, the point (200, 150) is the pixel (300, 225).
    return picture.pixelColor((middle * Window().devicePixelRatio()).toPoint());
  }
  void ShowAgain() {
    Click("RailClips");
    Click("RailRecording");
    // Opening the tab again takes one more picture: the first call waits for the count to go from
    // 1 to 2, the next from 2 to 3.
    EXPECT_TRUE(RunEventsUntil([&] { return pictures_ == shown_ + 1; }));
    ++shown_;
    Settle();
  }

  // Atomic, so the count stays right even if pictures are taken on another thread.
  std::atomic<int> pictures_{0};
  // Starts at 1 for the picture that OnRecording brings, so wait for that one before the first
  // ShowAgain.
  int shown_ = 1;
};

TEST_F(RecordingTargetCardTest, EachPictureShowsInTurnAndNoneBringsThePlaceholderBack) {
  OnRecording();
  // Both conditions are needed: the count rises when the picture is taken, before the view model
  // holds it.
  ASSERT_TRUE(RunEventsUntil([&] { return pictures_ == 1 && vm_->ScreenRecordingTargetPicture(); }));
  Settle();
  EXPECT_EQ(Text("TargetName"), "Screen 1");
  EXPECT_FALSE(Shows("TargetPlaceholder"));
  EXPECT_EQ(Middle(), QColor(255, 0, 0));
  ShowAgain();
  EXPECT_EQ(Middle(), QColor(0, 0, 255));
  ShowAgain();
  // ShowAgain waits for the count only, and the empty result may arrive later, hence another wait.
  EXPECT_TRUE(RunEventsUntil([&] { return Shows("TargetPlaceholder"); }));
  EXPECT_FALSE(Shows("TargetPicture"));
}

TEST_F(RecordingTabTest, WithoutATargetThePlaceholderShows) {
  OnRecording();
  EXPECT_TRUE(Shows("TargetPlaceholder"));
  EXPECT_FALSE(Shows("TargetPicture"));
  EXPECT_EQ(Text("TargetName"), "Nothing chosen yet");
}

TEST_F(RecordingTabTest, TheMicrophoneLevelFillsTheBar) {
  MainViewModel& vm = OnRecording();
  ASSERT_TRUE(vm.RecordMicrophone());
  capture_->mics = {{"mic-a", "Headset"}};
  // The microphone was added after the tab had opened; leaving and coming back lists it and starts
  // the metering that ReportLevel needs.
  Click("RailClips");
  Click("RailRecording");
  ASSERT_TRUE(capture_->Metering());
  capture_->ReportLevel(0.5F);
  // 0.5 is exact in both float and double, so comparing with == works here.
  EXPECT_TRUE(RunEventsUntil([&] { return vm.MicrophoneLevel() == 0.5; }));
  Settle();
  EXPECT_DOUBLE_EQ(Read("MicrophoneLevelBar", "value").toDouble(), 0.5);
  EXPECT_DOUBLE_EQ(Read("MicrophoneLevelBar", "visualPosition").toDouble(), 0.5);
}

TEST_F(RecordingTabTest, WhileARecordingShowsTheLevelThePreviewsFrameAndBothBarsFollowIt) {
  capture_->mics = {{"mic-a", "Headset"}};
  MainViewModel& vm = OnRecording();
  const auto recording = Prepare();
  ClickRecord();
  ASSERT_TRUE(vm.IsRecordingAudioLevelVisible());
  // The recording goes on while another tab is open, and its level frame shows on the preview
  // there.
  Click("RailClips");
  EXPECT_TRUE(Shows("RecordingLevelFrame"));
  // During a recording the level comes from the recording itself, not from the capture service's
  // metering as in the test above.
  recording->MicrophoneLevel().Raise(0.5F);
  EXPECT_TRUE(RunEventsUntil([&] { return vm.MicrophoneLevel() == 0.5; }));
  Settle();
  for (const char* bar : {"PreviewMicrophoneLevel", "MicrophoneLevelBar"}) {
    EXPECT_DOUBLE_EQ(Read(bar, "value").toDouble(), 0.5) << bar;
    EXPECT_DOUBLE_EQ(Read(bar, "visualPosition").toDouble(), 0.5) << bar;
  }
  Picture("recording-level-on-the-preview");
  // The setting works in the middle of a recording: the frame goes and comes back without a new
  // start.
  vm.SetShowAudioLevelWhileRecording(false);
  EXPECT_FALSE(Shows("RecordingLevelFrame"));
  vm.SetShowAudioLevelWhileRecording(true);
  EXPECT_TRUE(Shows("RecordingLevelFrame"));
  // Back to the Recording tab first, because Stop clicks the button on that page.
  Click("RailRecording");
  Stop();
  Click("RailClips");
  EXPECT_FALSE(Shows("RecordingLevelFrame"));
}

TEST_F(RecordingTabTest, TheTabOpensThePanelAndAnotherTabMinimisingOrQuittingCloseIt) {
  capture_->mics = {{"mic-a", "Headset"}};
  // Attached but not yet on the Recording tab, so the test can compare the state before and after
  // it opens.
  Attached();
  const int listed = capture_->listings;
  EXPECT_FALSE(capture_->Metering());
  Click("RailRecording");
  EXPECT_GT(capture_->listings, listed);
  EXPECT_TRUE(capture_->Metering());
  Click("RailCamera");
  EXPECT_FALSE(capture_->Metering());
  Click("RailRecording");
  EXPECT_TRUE(capture_->Metering());
  // The window's state change arrives as an event, so this is waited for, while a change of tab
  // has its effect by the time Click returns.
  Window().showMinimized();
  EXPECT_TRUE(RunEventsUntil([&] { return !capture_->Metering(); }));
  window_->ShowAndActivate();
  EXPECT_TRUE(RunEventsUntil([&] { return capture_->Metering(); }));
  window_->PrepareToQuit();
  // No wait here: the metering must have stopped by the time PrepareToQuit returns.
  EXPECT_FALSE(capture_->Metering());
}

TEST_F(RecordingTabTest, TheTabShowsInTheLightAndTheDarkLook) {
  MainViewModel& vm = OnRecording();
  for (const auto& [mode, look] : {std::pair{1, "light"}, std::pair{2, "dark"}}) {
    vm.SetAppearanceModeIndex(mode);
    // Only checks that a picture was made; how each look turns out is for a person to judge.
    EXPECT_FALSE(Picture((std::string("recording-tab-idle-") + look).c_str()).isNull());
  }
  Prepare();
  ClickRecord();
  // One tick by hand, so that the pictures show a running recording's status.
  Fire(Timer("RecordingTimer"));
  for (const auto& [mode, look] : {std::pair{1, "light"}, std::pair{2, "dark"}}) {
    vm.SetAppearanceModeIndex(mode);
    EXPECT_FALSE(Picture((std::string("recording-tab-recording-") + look).c_str()).isNull());
  }
  Stop();
}

}  // namespace
}  // namespace pelmorant
