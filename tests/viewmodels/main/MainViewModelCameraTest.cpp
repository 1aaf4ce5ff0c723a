// The camera picker and the camera's own settings of the main view model, on a real engine with
// Live Sources the test scripts per name.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/camera/EngineTestKit.h"
#include "engine/live/CameraLiveSource.h"
#include "engine/live/ClipLiveSource.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// A camera whose controls the test scripts: SetSetting changes them (refusing the names the test
// lists); an automatic control keeps the value the camera's automatic gives it (Drift). Frames
// come when the test sends them.
class ScriptedCamera final : public ILiveSource {
 public:
  ScriptedCamera(std::string name, std::vector<CameraSetting> controls)
      : name_(std::move(name)), controls_(std::move(controls)) {}

  std::string Name() const override { return name_; }
  // Hands out a copy made under the lock, so a caller keeps a steady snapshot while the test goes
  // on changing the controls.
  std::vector<CameraSetting> Settings() override {
    std::lock_guard lock(mutex_);
    return controls_;
  }
  // Checks for a refusal before looking for the control, and changes nothing in either failure.
  // Switching to automatic ignores the given value, since from then on the camera decides it.
  Result<> SetSetting(const std::string& name, double value, bool automatic) override {
    std::lock_guard lock(mutex_);
    if (refused_.contains(name)) return Result<>::Fail("The camera refused the " + name + ".");
    CameraSetting* control = Find(name);
    if (!control) return Result<>::Fail("There is no " + name + ".");
    control->Auto = automatic;
    if (!automatic) control->Value = value;
    return Result<>::Success();
  }
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) override {
    return frames_.StartAsync(std::move(onFrame), std::move(onFailure));
  }
  void DisposeAsync() override { frames_.DisposeAsync(); }

  void Send(std::uint64_t seed) { frames_.Send(seed); }
  // The camera's automatic moved the control, or the camera forgot what was set.
  void Drift(const std::string& name, double value, bool automatic) {
    // Changes the control directly, past the refusals and without telling the view model, which
    // has to find out by reading the settings again. The control must exist, as the result of Find
    // is used unchecked; the same goes for Control.
    std::lock_guard lock(mutex_);
    Find(name)->Value = value;
    Find(name)->Auto = automatic;
  }
  void Refuse(const std::string& name) {
    std::lock_guard lock(mutex_);
    refused_.insert(name);
  }
  void Accept(const std::string& name) {
    std::lock_guard lock(mutex_);
    refused_.erase(name);
  }
  CameraSetting Control(const std::string& name) {
    std::lock_guard lock(mutex_);
    return *Find(name);
  }
  // The camera's next version has no such control.
  void Remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::erase_if(controls_, [&](const CameraSetting& s) { return s.Name == name; });
  }

 private:
  // Takes no lock of its own: the callers already hold mutex_, which is not recursive. The pointer
  // is good only while they hold it, because Remove can shift the vector.
  CameraSetting* Find(const std::string& name) {
    for (CameraSetting& control : controls_) {
      if (control.Name == name) return &control;
    }
    return nullptr;
  }

  const std::string name_;
  // Starts, stops and sends the frames.
  FakeLiveSource frames_;
  // Guards controls_ and refused_, which both the test and the code under test reach.
  std::mutex mutex_;
  std::vector<CameraSetting> controls_;
  std::set<std::string> refused_;
};

class MainViewModelCameraTest : public MainViewModelTest {
 protected:
  // "Cam A" and "Cam B" are plain fake cameras.
  void AddPlainCameras() {
    // The name is captured by value, since the factory runs long after the loop variable is gone.
    // Every call makes a new source.
    for (const std::string name : {"Cam A", "Cam B"}) {
      host_->AddLiveSource(name, [name] { return std::make_shared<FakeLiveSource>(name); });
    }
  }
  // Initialised, then on "Scripted" (Focus 0..250 step 5 with automatic, Brightness -64..64)
  // until it delivers.
  void UseScriptedCamera() {
    // The factory keeps the camera it makes in camera_, so the test scripts the very object the
    // engine uses. The status becomes Ok with the first frame, which is why a tick follows the
    // change.
    host_->AddLiveSource("Scripted", [this] {
      camera_ = std::make_shared<ScriptedCamera>(
          "Scripted", std::vector<CameraSetting>{{"Focus", 0, 250, 5, 120, true, true}, {"Brightness", -64, 64, 1, 0}});
      return camera_;
    });
    Run(vm_->InitializeAsync());
    Run(vm_->ChangeLiveSourceAsync("Scripted"));
    ScriptedTick();
    ASSERT_EQ(vm_->LiveStatus(), LiveSourceStatus::Ok);
  }
  void ScriptedTick() {
    // The order counts: the frame has to be there and the clock moved on before the engine's tick,
    // and the UI queue runs last to deliver what the tick posted. A new seed each time makes the
    // frames differ.
    camera_->Send(++seed_);
    clocks_.Advance(333'333);
    engine_->RunTick();
    ui_->RunPending();
  }
  std::shared_ptr<CameraSettingItem> SettingRow(const std::string& name) {
    // Looks the row up by name in the current list and gives null when the camera has no such
    // control, so a test can fetch it again after the list has been read anew.
    for (const auto& row : vm_->CameraSettings()->Items()) {
      if (row->Name() == name) return row;
    }
    return nullptr;
  }
  // The choices "app.json" holds for `camera`.
  std::map<std::string, CameraSettingChoice> SavedChoices(const std::string& camera) {
    const Result<AppPreferences> saved = AppPreferences::TryLoad(folder_.Path());
    // Unreadable preferences, no saved settings and a camera without an entry all give an empty
    // map, so an empty result says only that nothing is stored for this camera.
    if (!saved.Ok() || !saved.Value().CameraSettings) return {};
    const auto found = saved.Value().CameraSettings->find(camera);
    return found == saved.Value().CameraSettings->end() ? std::map<std::string, CameraSettingChoice>() : *found->second;
  }
  std::optional<std::string> SavedLiveSource() { return AppPreferences::TryLoad(folder_.Path()).Value().LiveSource; }
  std::vector<std::string> Listed() { return vm_->LiveSources()->Items(); }

  std::shared_ptr<ScriptedCamera> camera_;
};

// Follows a change of camera from the picker to the engine and the file. The picker shows the
// request at once, while the engine and the saved name catch up when the pending work has run.
TEST_F(MainViewModelCameraTest, ThePickerListsTheCamerasWithTheOneInUseAndAChangeSwapsAndSavesIt) {
  AddPlainCameras();
  host_->AddLiveSource(CameraLiveSource::kDefaultCameraName,
                       [] { return std::make_shared<FakeLiveSource>(CameraLiveSource::kDefaultCameraName); });
  Run(vm_->InitializeAsync());
  // The engine's source is no listed camera: it goes on top, selected.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Fake source", "Cam A", "Cam B", "(default camera)"}));
  EXPECT_EQ(vm_->SelectedLiveSource(), "Fake source");
  EXPECT_TRUE(WasRaised("SelectedLiveSource"));

  vm_->SetSelectedLiveSource("Cam B");
  EXPECT_EQ(vm_->SelectedLiveSource(), "Cam B") << "the picker shows the request at once";
  Run(vm_->PendingWork());
  ui_->RunPending();
  EXPECT_EQ(engine_->LiveSource()->Name(), "Cam B");
  EXPECT_EQ(vm_->SelectedLiveSource(), "Cam B");
  EXPECT_EQ(SavedLiveSource(), "Cam B");
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);

  // Selecting the selected camera does nothing.
  vm_->SetSelectedLiveSource("Cam B");
  // One change logs two entries, its start and its end, so 2 means that the second selection never
  // reached the host.
  EXPECT_EQ(host_->Changes().size(), 2u);

  // The default camera is saved as none, so that no start looks for a device of that name.
  vm_->SetSelectedLiveSource("(default camera)");
  Run(vm_->PendingWork());
  EXPECT_EQ(engine_->LiveSource()->Name(), "(default camera)");
  EXPECT_EQ(SavedLiveSource(), std::nullopt);
  // The shown name maps to no request, which matches the empty entry in the preferences.
  EXPECT_EQ(CameraLiveSource::RequestFor("(default camera)"), std::nullopt);
}

// Tries three failures in turn: a camera that is not there, one that will not open and one whose
// factory throws. Cam A is saved first, so that after each of them the file can be seen to keep
// the last camera that worked.
TEST_F(MainViewModelCameraTest, AFailedChangeShowsTheEnginesTextAndKeepsTheSavedCamera) {
  AddPlainCameras();
  host_->AddLiveSource("Broken", [] {
    auto source = std::make_shared<FakeLiveSource>("Broken");
    // The source itself is made without trouble and fails when started, so this is a failure to
    // open and not an unknown camera.
    source->FailStartWith("the camera is unplugged");
    return source;
  });
  Run(vm_->InitializeAsync());
  Run(vm_->ChangeLiveSourceAsync("Cam A"));
  ASSERT_EQ(SavedLiveSource(), "Cam A");

  // A refusal leaves the camera in use, and the picker goes back to it.
  Run(vm_->ChangeLiveSourceAsync("Nowhere"));
  ui_->RunPending();
  EXPECT_EQ(vm_->ErrorMessage(), "There is no camera called Nowhere.");
  EXPECT_EQ(vm_->SelectedLiveSource(), "Cam A");
  EXPECT_EQ(engine_->LiveSource()->Name(), "Cam A");
  EXPECT_EQ(SavedLiveSource(), "Cam A");

  // A camera that fails to open stays the engine's Live Source (its recovery goes on trying
  // it); the picker shows what the engine uses, and the saved camera stays the working one.
  Run(vm_->ChangeLiveSourceAsync("Broken"));
  ui_->RunPending();
  ASSERT_TRUE(vm_->ErrorMessage());
  EXPECT_NE(vm_->ErrorMessage()->find("the camera is unplugged"), std::string::npos) << *vm_->ErrorMessage();
  // Compared with the engine and not with a fixed name, because the picker has to tell the truth
  // about the source in use.
  EXPECT_EQ(vm_->SelectedLiveSource(), engine_->LiveSource()->Name());
  EXPECT_EQ(SavedLiveSource(), "Cam A");

  // An exception while changing is logged and said in the error bar.
  host_->AddLiveSource("Exploding",
                       []() -> std::shared_ptr<ILiveSource> { throw std::runtime_error("the driver crashed"); });
  Run(vm_->ChangeLiveSourceAsync("Exploding"));
  EXPECT_EQ(vm_->ErrorMessage(), "Change the camera failed: the driver crashed");
  const std::vector<std::string> logged = Logged();
  // The log is searched for the beginning of the line, as other entries may stand around it.
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
    return line.starts_with("Change the camera failed unexpectedly: ");
  }));
  EXPECT_EQ(SavedLiveSource(), "Cam A");
}

// A recording holds on to its camera: the view model turns the change down itself, with a caption
// that says why, and allows it again after the stop.
TEST_F(MainViewModelCameraTest, WhileRecordingTheCameraCannotChangeAndThePickerSnapsBack) {
  AddPlainCameras();
  Run(vm_->InitializeAsync());
  Tick();
  Run(vm_->RecordOrStopAsync());
  ASSERT_TRUE(vm_->IsRecording());
  EXPECT_FALSE(vm_->CanChangeLiveSource());
  EXPECT_EQ(vm_->LiveSourceCaption(), "Stop recording to change the camera.");
  TakeRaised();

  vm_->SetSelectedLiveSource("Cam A");
  // The snap back is posted, so the picker's name is raised only when the UI queue runs.
  ui_->RunPending();
  EXPECT_TRUE(host_->Changes().empty()) << "the host is never asked";
  EXPECT_EQ(vm_->SelectedLiveSource(), "Fake source");
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{"SelectedLiveSource"});
  Run(vm_->RecordOrStopAsync());
  EXPECT_TRUE(vm_->CanChangeLiveSource());
  EXPECT_EQ(vm_->LiveSourceCaption(), std::nullopt);
}

TEST_F(MainViewModelCameraTest, TwoChangesRequestedTogetherRunOneAfterTheOther) {
  AddPlainCameras();
  Run(vm_->InitializeAsync());
  // Holds a change inside the host, which keeps the first one unfinished while the second is
  // already requested.
  host_->HoldChanges(true);
  vm_->SetSelectedLiveSource("Cam A");
  vm_->SetSelectedLiveSource("Cam B");
  host_->WaitForChangesEntered(1);
  // Gives the second change a chance to start too early. Without this the check below could pass
  // just because nothing had run yet.
  ui_->RunPending();
  EXPECT_EQ(host_->Changes(), std::vector<std::string>{"enter Cam A"}) << "the second waits for the first";
  host_->HoldChanges(false);
  Run(vm_->PendingWork());
  ui_->RunPending();
  // Cam A leaves before Cam B enters. Overlapping changes could end with the engine on one camera
  // and the file naming the other, so the last request has to win everywhere.
  EXPECT_EQ(host_->Changes(), (std::vector<std::string>{"enter Cam A", "leave Cam A", "enter Cam B", "leave Cam B"}));
  EXPECT_EQ(engine_->LiveSource()->Name(), "Cam B");
  EXPECT_EQ(vm_->SelectedLiveSource(), "Cam B");
  EXPECT_EQ(SavedLiveSource(), "Cam B");
}

// Uses a real clip as the camera to check what is stored per control: the new value together with
// the value from before the first change. Reset goes back to that original, however many changes
// lie between.
TEST_F(MainViewModelCameraTest, TheTestClipsSettingsKeepTheirOriginalsAcrossChangesAndReset) {
  const std::filesystem::path clip = folder_ / "media" / "clip.mp4";
  std::filesystem::create_directories(clip.parent_path());
  MakeNumberedClip(clip, 30);
  host_->AddLiveSource(ClipLiveSource::kName, [clip] { return std::make_shared<ClipLiveSource>(clip); });
  Run(vm_->InitializeAsync());
  EXPECT_FALSE(vm_->HasCameraSettings()) << "the fake source has no controls";
  Run(vm_->ChangeLiveSourceAsync(ClipLiveSource::kName));
  // The clip delivers its frames in its own time, so the engine is ticked repeatedly until the
  // status turns Ok. The settings are checked only after that.
  ASSERT_TRUE(WaitUntil([&] {
    clocks_.Advance(333'333);
    engine_->RunTick();
    ui_->RunPending();
    return vm_->LiveStatus() == LiveSourceStatus::Ok;
  }));
  ASSERT_TRUE(vm_->HasCameraSettings());
  ASSERT_EQ(vm_->CameraSettings()->Count(), ClipLiveSource::Definitions().size());
  // The index is used again at the end to read the same control from the engine, so the
  // definitions and the source's settings have to be in the same order.
  const ClipLiveSource::Definition& brightness = ClipLiveSource::Definitions()[2];
  const auto row = SettingRow(brightness.Name);
  ASSERT_TRUE(row);
  EXPECT_FALSE(vm_->CanResetCameraSettings());

  // One step from the default is a value the row can hold exactly, so snapping does not alter it
  // and the comparison can be exact.
  const double first = brightness.Default + brightness.Step;
  row->SetValue(first);
  EXPECT_EQ(row->Value(), first);
  // The choice holds the value and its automatic flag first, then the original value and the
  // original flag.
  EXPECT_EQ(SavedChoices(ClipLiveSource::kName).at(brightness.Name),
            (CameraSettingChoice{first, false, brightness.Default, false}));
  EXPECT_TRUE(vm_->CanResetCameraSettings());
  row->SetValue(first + brightness.Step);
  EXPECT_EQ(SavedChoices(ClipLiveSource::kName).at(brightness.Name),
            (CameraSettingChoice{first + brightness.Step, false, brightness.Default, false}))
      << "a second change keeps the original of the first";

  vm_->ResetCameraSettings();
  // The entry is removed and not rewritten with the default, which is also what turns the reset
  // button off again.
  EXPECT_TRUE(SavedChoices(ClipLiveSource::kName).empty());
  EXPECT_FALSE(vm_->CanResetCameraSettings());
  EXPECT_EQ(SettingRow(brightness.Name)->Value(), brightness.Default);
  EXPECT_EQ(engine_->LiveSource()->Settings()[2].Value, brightness.Default);
}

// Turning automatic off should not make the picture jump, so the manual value starts where the
// camera is at that moment and not where the row last saw it.
TEST_F(MainViewModelCameraTest, FromAutomaticToManualStartsAtTheCamerasValue) {
  UseScriptedCamera();
  const auto focus = SettingRow("Focus");
  ASSERT_TRUE(focus);
  EXPECT_TRUE(focus->Auto());
  EXPECT_FALSE(focus->CanSlide());
  // The camera's automatic moved the focus since the row was read.
  camera_->Drift("Focus", 85, true);
  focus->SetAuto(false);
  EXPECT_EQ(camera_->Control("Focus").Value, 85);
  EXPECT_FALSE(camera_->Control("Focus").Auto);
  EXPECT_EQ(focus->Value(), 85);
  EXPECT_TRUE(focus->CanSlide());
  // The original is 85 with automatic on, the state just before the change, so a reset can hand
  // the control back to the camera.
  EXPECT_EQ(SavedChoices("Scripted").at("Focus"), (CameraSettingChoice{85, false, 85, true}));

  // A change the camera refuses shows its text and the camera's actual value.
  camera_->Refuse("Focus");
  // The refused 200 must show up nowhere: the row goes back to 85 and the saved choice stays as it
  // was.
  focus->SetValue(200);
  EXPECT_EQ(vm_->ErrorMessage(), "The camera refused the Focus.");
  EXPECT_EQ(focus->Value(), 85);
  EXPECT_EQ(SavedChoices("Scripted").at("Focus"), (CameraSettingChoice{85, false, 85, true}));
}

// A camera may forget its controls while it is gone. When frames arrive again the view model
// writes the saved choices back, without the user touching a row.
TEST_F(MainViewModelCameraTest, ACameraThatComesBackGetsItsSavedValuesBack) {
  UseScriptedCamera();
  SettingRow("Brightness")->SetValue(20);
  SettingRow("Focus")->SetAuto(false);
  SettingRow("Focus")->SetValue(40);
  ASSERT_EQ(camera_->Control("Brightness").Value, 20);

  LoseCamera();
  ASSERT_EQ(vm_->LiveStatus(), LiveSourceStatus::Lost);
  // With the camera lost there is nothing to set, so the rows go away. They are fetched again by
  // name after its return.
  EXPECT_FALSE(vm_->HasCameraSettings());
  // Unplugged, the camera forgot its controls.
  camera_->Drift("Brightness", 0, false);
  camera_->Drift("Focus", 120, true);
  // The next frame brings the status from Lost to Ok, and that change triggers putting the values
  // back.
  ScriptedTick();
  ASSERT_EQ(vm_->LiveStatus(), LiveSourceStatus::Ok);
  EXPECT_EQ(camera_->Control("Brightness").Value, 20);
  EXPECT_EQ(camera_->Control("Focus").Value, 40);
  EXPECT_FALSE(camera_->Control("Focus").Auto);
  EXPECT_EQ(SettingRow("Brightness")->Value(), 20);
  EXPECT_EQ(SettingRow("Focus")->Label(), "Focus: 40");

  // A control that will not take its saved value back says so; the others are still put back.
  LoseCamera();
  camera_->Drift("Brightness", 0, false);
  // Refuses one of two controls, so that the check on Brightness shows the failure did not stop
  // the rest.
  camera_->Refuse("Focus");
  ScriptedTick();
  EXPECT_EQ(vm_->ErrorMessage(), "Could not put back the camera's Focus. The camera refused the Focus.");
  EXPECT_EQ(camera_->Control("Brightness").Value, 20);
}

// An entry holds the original value a reset needs, so it may go only when the camera has taken
// that value back. Both ways of not getting there are tried: a refusal and a control that has
// disappeared.
TEST_F(MainViewModelCameraTest, AResetKeepsTheEntriesOfAMissingControlAndOfAFailedReset) {
  UseScriptedCamera();
  SettingRow("Brightness")->SetValue(20);
  SettingRow("Focus")->SetAuto(false);
  ASSERT_EQ(SavedChoices("Scripted").size(), 2u);

  camera_->Refuse("Focus");
  vm_->ResetCameraSettings();
  EXPECT_EQ(vm_->ErrorMessage(), "Could not put back the camera's Focus. The camera refused the Focus.");
  // Brightness went back to 0 and lost its entry although Focus failed, so one entry is left out
  // of two.
  EXPECT_EQ(camera_->Control("Brightness").Value, 0);
  auto saved = SavedChoices("Scripted");
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved.contains("Focus")) << "a reset that failed can be tried again";
  EXPECT_TRUE(vm_->CanResetCameraSettings());

  // The refusal is lifted first, so what keeps the entry this time is that the control is missing.
  camera_->Accept("Focus");
  camera_->Remove("Focus");
  vm_->ResetCameraSettings();
  EXPECT_TRUE(SavedChoices("Scripted").contains("Focus")) << "the camera no longer has the control";
  // The reset reads the camera's controls again, so the row of the removed one is gone while its
  // saved entry remains.
  EXPECT_EQ(vm_->CameraSettings()->Count(), 1u);
}

}  // namespace
}  // namespace pelmorant
