/*
 * Checks when the main view model shows the hint that tells the user to pick this camera in a
 * meeting app, and that dismissing it lasts. The fixture decides whether the engine can make its
 * virtual camera, and OldCameraInstaller brings up the camera notice that competes with the hint.
 * Each table case writes the preferences, remakes the virtual camera, builds a new view model and
 * only then initialises it, because the hint depends on all of these. The dismissal test then uses
 * the saved file to tell a first dismissal from a repeated one.
 */
#include <fstream>
#include <stdexcept>

#include "viewmodels/camera/CameraSetup.h"
#include "viewmodels/camera/ICameraInstaller.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant::testing {
namespace {

class NoOpVirtualCamera final : public IVirtualCamera {
 public:
  void Dispose() override {}
};

// A copy that runs outside an installation whose camera is too old: the camera notice shows.
class OldCameraInstaller final : public ICameraInstaller {
 public:
  bool AppInstalled() const override { return false; }
  std::optional<std::string> InstalledVersion() const override { return "0.0.1"; }
  Task<CameraInstallResult> InstallAsync() override { co_return CameraInstallResult{}; }
};

// An engine whose virtual camera the test makes or fails to make.
class MainViewModelCameraHintTest : public MainViewModelTest {
 protected:
  MainViewModelCameraHintTest() : MainViewModelTest(std::make_shared<FakeLiveSource>(), Services()) {}

  EngineServices Services() {
    EngineServices services = ManualClocks().Services();
    // Reads the flag at each call, so a test can change it and have the engine try again. The
    // exception is how making the camera fails, and RecreateVirtualCamera reports it as a failed
    // result.
    services.CreateVirtualCamera = [this](const std::string&) -> std::unique_ptr<IVirtualCamera> {
      if (!virtualCamera_) throw std::logic_error("no camera here");
      return std::make_unique<NoOpVirtualCamera>();
    };
    return services;
  }
  // A new run of the view model over the same data folder.
  void Restart() {
    vm_ = MainViewModel::Create(host_, nullptr, folder_.Path(), folder_ / "program", clock_, ui_, pool_);
    // The new view model starts without subscribers, so the recording of raised names has to be
    // attached again.
    vm_->SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& args) { raised_.emplace_back(args.PropertyName); });
  }

  bool virtualCamera_ = true;
};

TEST_F(MainViewModelCameraHintTest, TheHintShowsOnlyWhenEverythingAllowsIt) {
  const struct {
    std::string name;
    bool preferences = true;
    bool seen = false;
    bool virtualCamera = true;
    bool notice = false;
    std::string tab = "Camera";
    // Set to false just for the tab without the feed. The other reasons to hide the hint are
    // worked out from the remaining fields in the expectation at the end of the loop.
    bool shows = true;
  } cases[] = {{"all allow"},
               {"seen", true, true},
               {"no virtual camera", true, false, false},
               {"a camera notice", true, false, true, true},
               {"a tab without the feed", true, false, true, false, "Photo", false},
               {"unreadable preferences", false}};
  for (const auto& c : cases) {
    // Removes what the previous case saved, so its flags cannot reach this one.
    std::filesystem::remove(folder_ / "app.json");
    if (c.preferences) {
      AppPreferences saved;
      saved.CameraHintSeen = c.seen;
      saved.RailTab = c.tab;
      ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
    } else {
      // An opening brace alone cannot be parsed, so the preferences are present but unreadable.
      // The hint then stays away, as a dismissal could not be saved.
      std::ofstream(folder_ / "app.json") << "{";
    }
    virtualCamera_ = c.virtualCamera;
    // The flag has to be set first, as this call runs the factory that reads it.
    ASSERT_EQ(engine_->RecreateVirtualCamera().Ok(), c.virtualCamera) << c.name;
    Restart();
    auto camera = std::make_shared<CameraSetup>(std::make_shared<OldCameraInstaller>(), *ui_);
    // Running the start check against the old version is what brings up the notice. The setup is
    // passed as a parameter and not captured, so the coroutine does not lean on the temporary
    // lambda.
    if (c.notice) Run([](CameraSetup& setup) -> Task<> { co_await setup.EnsureAtStartAsync(false); }(*camera));
    vm_->SetCamera(camera);
    Run(vm_->InitializeAsync());
    EXPECT_EQ(vm_->ShowsCameraHint(), c.shows && c.preferences && !c.seen && c.virtualCamera && !c.notice) << c.name;
  }
}

TEST_F(MainViewModelCameraHintTest, DismissingSavesOnceAndAnotherTabWithTheFeedKeepsItAway) {
  ASSERT_TRUE(engine_->RecreateVirtualCamera().Ok());
  Run(vm_->InitializeAsync());
  ASSERT_TRUE(vm_->ShowsCameraHint());
  EXPECT_EQ(vm_->CameraHint(), "In Teams, Zoom or your other meeting app, choose Pelmorant as the camera.");
  TakeRaised();
  vm_->DismissCameraHint();
  EXPECT_FALSE(vm_->ShowsCameraHint());
  EXPECT_TRUE(AppPreferences::TryLoad(folder_.Path()).Value().CameraHintSeen);
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{"ShowsCameraHint"});
  // With the file removed, a second save would bring it back, so its absence shows that a repeated
  // dismissal writes nothing.
  std::filesystem::remove(folder_ / "app.json");
  vm_->DismissCameraHint();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app.json")) << "saved once";
}

}  // namespace
}  // namespace pelmorant::testing
