/*
 * Drives the camera tab of the real main window with mouse events, property changes and invoked
 * signals, then compares the controls with the view model behind them. OnCamera attaches the view
 * model and opens the tab, so files that have to be found at start, such as models, are written
 * before it is called. Cameras are fakes registered with the host by name and a factory. Work that
 * finishes later is waited for with Run, Settle or RunEventsUntil before anything is read.
 */
#include <gtest/gtest.h>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "engine/background/OnnxSegmenter.h"
#include "engine/camera/FakeFaceSensor.h"
#include "model/camera/CameraSetting.h"
#include "support/FakeLiveSources.h"
#include "support/RunEventsUntil.h"
#include "support/TestModels.h"
#include "viewmodels/main/CameraSettingItem.h"

namespace pelmorant {
namespace {

using testing::FakeLiveSource;
using testing::RunEventsUntil;
using testing::WriteFaceModelFiles;

// A camera with Focus (0..250 in steps of 5, automatic now) and Brightness (-64..64, no automatic).
class TunableCamera final : public ILiveSource {
 public:
  std::string Name() const override { return "Tunable"; }
  // Focus is the setting that can be automatic and is so now, while Brightness cannot be. Together
  // they cover both the shown and the absent automatic box.
  std::vector<CameraSetting> Settings() override {
    return {{"Focus", 0, 250, 5, 120, true, true}, {"Brightness", -64, 64, 1, 0, false, false}};
  }
  // Accepts any change and drops it, so Settings() goes on reporting the same values.
  Result<> SetSetting(const std::string&, double, bool) override { return Result<>::Success(); }
  // Frames and their lifetime are left to the inner fake, so this class adds only a name and
  // settings to it.
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) override {
    return frames_.StartAsync(std::move(onFrame), std::move(onFailure));
  }
  void DisposeAsync() override { frames_.DisposeAsync(); }
  void Send(std::uint64_t seed) { frames_.Send(seed); }

 private:
  FakeLiveSource frames_;
};

class CameraPanelTest : public testing::MainWindowScene {
 protected:
  // Rendering a frame after the click makes Qt Quick finish its pending layout, so item positions
  // read afterwards belong to the opened tab.
  MainViewModel& OnCamera() {
    MainViewModel& vm = Attached();
    Click("RailCamera");
    Window().grabWindow();
    return vm;
  }
  // Drags the slider's handle from its middle to `x` in the slider's own coordinates.
  void Drag(const char* name, double x) {
    QQuickItem* slider = Item(name);
    // A fatal assertion leaves only this helper, and the calling test goes on.
    ASSERT_NE(slider, nullptr) << name;
    Window().grabWindow();
    const double y = slider->height() / 2;
    Mouse(QEvent::MouseButtonPress, slider->mapToScene(QPointF(slider->width() / 2, y)), Qt::LeftButton);
    // Moves in four equal parts, as a hand would, not in one jump. On a slider 200 wide with x =
    // 600 the moves go to 225, 350, 475 and 600.
    for (int step = 1; step <= 4; ++step) {
      const double at = slider->width() / 2 + (x - slider->width() / 2) * step / 4;
      Mouse(QEvent::MouseMove, slider->mapToScene(QPointF(at, y)), Qt::LeftButton);
    }
    // The last argument is the set of buttons still held, which is none once the button is up.
    Mouse(QEvent::MouseButtonRelease, slider->mapToScene(QPointF(x, y)), Qt::NoButton);
    Settle();
  }
};

TEST_F(CameraPanelTest, TheZoomSliderDraggedPastItsEndsRestsAtOneOrFour) {
  MainViewModel& vm = OnCamera();
  ASSERT_TRUE(Read("ZoomSlider", "enabled").toBool());
  // Ending 400 past the right edge asks for far more than the range holds, so the result shows the
  // clamp at 4. The second drag does the same past the left edge, for the clamp at 1.
  Drag("ZoomSlider", Item("ZoomSlider")->width() + 400);
  EXPECT_DOUBLE_EQ(vm.DigitalZoom(), 4.0);
  EXPECT_DOUBLE_EQ(Read("ZoomSlider", "value").toDouble(), 4.0);
  Drag("ZoomSlider", -400);
  EXPECT_DOUBLE_EQ(vm.DigitalZoom(), 1.0);
  EXPECT_DOUBLE_EQ(Read("ZoomSlider", "value").toDouble(), 1.0);
}

TEST_F(CameraPanelTest, BlurMovedToAFractionBecomesTheNearestWholeNumber) {
  MainViewModel& vm = OnCamera();
  QQuickItem* blur = Item("BlurSlider");
  // Setting the value from code does not emit moved, which the slider sends only for a user's
  // change, so the test invokes it by hand. 37.6 then becomes 38 in the view model and in the
  // slider too.
  blur->setProperty("value", 37.6);
  QMetaObject::invokeMethod(blur, "moved");
  Settle();
  EXPECT_DOUBLE_EQ(vm.BlurStrength(), 38.0);
  EXPECT_DOUBLE_EQ(Read("BlurSlider", "value").toDouble(), 38.0);
}

TEST_F(CameraPanelTest, PictureModeWithoutAPictureKeepsTheModeAndAsksForOne) {
  // The host's background effect finds its model, so the modes can be chosen.
  testing::MakeTestModel("portrait", folder_ / "ai" / OnnxSegmenter::kModelFile);
  MainViewModel& vm = OnCamera();
  ASSERT_TRUE(Read("BackgroundModes", "enabled").toBool());
  Click("BackgroundPicture");
  // Index 0 goes with the Off button. Both buttons are checked as well, because a click could
  // leave the picture button marked although the view model refused the mode.
  EXPECT_EQ(vm.BackgroundIndex(), 0);
  EXPECT_TRUE(Read("BackgroundOff", "checked").toBool());
  EXPECT_FALSE(Read("BackgroundPicture", "checked").toBool());
  EXPECT_EQ(vm.ErrorMessage(), "Choose a background picture first.");
  EXPECT_TRUE(Shows("ErrorBar"));
  EXPECT_TRUE(Shows("BackgroundPictureGroup")) << "the picture chooser is offered";
  Picture("camera-tab-choose-picture-first");
}

TEST_F(CameraPanelTest, ACameraChangeRefusedWhileAClipRecordsPutsThePickerBack) {
  MainViewModel& vm = OnCamera();
  host_->AddLiveSource("Cam A", [] { return std::make_shared<FakeLiveSource>("Cam A"); });
  // The new camera is registered after the view model was attached, so the list is refreshed
  // before the picker is searched for it.
  Run(vm.RefreshLiveSourcesAsync());
  Settle();
  QQuickItem* picker = Item("LiveSourcePicker");
  // Remembers the position itself, so the test does not depend on the order of the picker's
  // entries.
  const int current = picker->property("currentIndex").toInt();
  ASSERT_GE(current, 0);
  Tick();
  Run(vm.RecordOrStopAsync());
  ASSERT_TRUE(vm.IsRecording());
  int camA = -1;
  // find gives -1 when the picker has no such entry, and the assertion below stops the test there.
  QMetaObject::invokeMethod(picker, "find", Q_RETURN_ARG(int, camA), Q_ARG(QString, "Cam A"));
  ASSERT_GE(camA, 0);
  // Changing currentIndex from code does not emit activated, the signal of a user's choice, so
  // both steps are needed to imitate one.
  picker->setProperty("currentIndex", camA);
  QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, camA));
  // The picker already stands on Cam A here, so reaching the old index again proves that it was
  // put back.
  EXPECT_TRUE(RunEventsUntil([&] { return picker->property("currentIndex").toInt() == current; }));
  EXPECT_EQ(vm.SelectedLiveSource(), "Fake source");
  // Ends the recording, so the window is not torn down in the middle of a clip.
  Run(vm.RecordOrStopAsync());
}

TEST_F(CameraPanelTest, CameraSettingsShowByCameraAndAnAutomaticSettingDisablesItsSlider) {
  MainViewModel& vm = OnCamera();
  EXPECT_FALSE(Shows("CameraSettingsPanel")) << "the fake camera has no settings";

  std::shared_ptr<TunableCamera> camera;
  // The factory also stores the camera in the test's variable, which lets the test send frames
  // through the same object the host uses.
  host_->AddLiveSource("Tunable", [&] { return camera = std::make_shared<TunableCamera>(); });
  Run(vm.ChangeLiveSourceAsync("Tunable"));
  ASSERT_NE(camera, nullptr);
  // The settings are waited for only after the new camera has sent a frame and the engine has run
  // a tick.
  camera->Send(++seed_);
  clocks_.Advance(333'333);
  cameraEngine_->RunTick();
  EXPECT_TRUE(RunEventsUntil([&] { return vm.HasCameraSettings(); }));
  Settle();
  EXPECT_TRUE(Shows("CameraSettingsPanel"));
  EXPECT_TRUE(Shows("CameraSettingAutoFocus"));
  EXPECT_FALSE(Shows("CameraSettingAutoBrightness")) << "no automatic mode, no box";
  EXPECT_FALSE(Read("CameraSettingFocus", "enabled").toBool()) << "automatic";
  EXPECT_TRUE(Read("CameraSettingBrightness", "enabled").toBool());
  // The slider counts steps, not the camera's own units: (250 - 0) / 5 gives 50, and Brightness
  // gives (64 - -64) / 1 = 128.
  EXPECT_DOUBLE_EQ(Read("CameraSettingFocus", "to").toDouble(), 50.0) << "250 in steps of 5";
  EXPECT_DOUBLE_EQ(Read("CameraSettingBrightness", "to").toDouble(), 128.0);
  Picture("camera-tab-camera-settings");
}

TEST_F(CameraPanelTest, TheFaceSensingNoteSaysWhyUnderTheFaceCentringSwitch) {
  MainViewModel& vm = OnCamera();
  // An absent reason becomes an empty string, so the prefix check below fails with a message and
  // nothing throws.
  const std::string reason = cameraEngine_->FaceSensingUnavailable().value_or("");
  ASSERT_EQ(reason.rfind("Needs the face models: ", 0), 0u) << reason;
  EXPECT_EQ(vm.FaceSensingNote(), reason);
  ASSERT_TRUE(Shows("FaceSensingNote"));
  EXPECT_EQ(Read("FaceSensingNote", "text").toString().toStdString(), reason);
  EXPECT_FALSE(Read("KeepFaceCenteredSwitch", "enabled").toBool());
  QQuickItem* faceSwitch = Item("KeepFaceCenteredSwitch");
  QQuickItem* note = Item("FaceSensingNote");
  // Compares scene coordinates: the note's top edge must be level with or below the switch's
  // bottom edge.
  EXPECT_GE(note->mapToScene(QPointF()).y(), faceSwitch->mapToScene(QPointF(0, faceSwitch->height())).y());
  Picture("camera-tab-face-sensing-note");
}

TEST_F(CameraPanelTest, WithTheFaceModelsInPlaceTheFaceSensingNoteIsCollapsed) {
  // Written before OnCamera attaches the view model, the counterpart of the test above, which runs
  // without these files.
  WriteFaceModelFiles(folder_ / "models");
  MainViewModel& vm = OnCamera();
  EXPECT_EQ(vm.FaceSensingNote(), "");
  EXPECT_FALSE(Shows("FaceSensingNote"));
  EXPECT_TRUE(Read("KeepFaceCenteredSwitch", "enabled").toBool());
}

TEST_F(CameraPanelTest, TheTabShowsInTheLightAndTheDarkLook) {
  MainViewModel& vm = OnCamera();
  for (const auto& [mode, look] : {std::pair{1, "light"}, std::pair{2, "dark"}}) {
    vm.SetAppearanceModeIndex(mode);
    // Only checks that a picture was made for each look. Its colours are not compared.
    EXPECT_FALSE(Picture((std::string("camera-tab-") + look).c_str()).isNull());
  }
}

}  // namespace
}  // namespace pelmorant
