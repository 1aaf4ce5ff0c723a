// The background, framing and mirror of the main view model, with the AI add-ons they offer,
// on a real engine, the tiny segmentation model and add-ons served from 127.0.0.1.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/background/BackgroundEffect.h"
#include "engine/background/OnnxSegmenter.h"
#include "model/framing/CameraFraming.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "support/AddOnSite.h"
#include "support/Files.h"
#include "support/StartedTask.h"
#include "support/StillWriter.h"
#include "support/TestModels.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// Stands for a slider value that is not a number. The two numeric tests write it to see what the
// view model stores then.
constexpr double kBackgroundTestNaN = std::numeric_limits<double>::quiet_NaN();

// Adds the background model, pictures and a local add-on site to the main view model fixture. A
// test picks one of three starting points: InstallModel puts the model in place, ServeAddOns makes
// it installable through a prompt, and with neither the AI features have nothing to run on.
class MainViewModelBackgroundTest : public MainViewModelTest {
 protected:
  // The segmenter runs on ONNX Runtime, so the library is loaded before the test body can choose a
  // background.
  void SetUp() override { OnnxRuntimeFiles::LoadBeside(OnnxRuntimeFolder()); }

  // The tiny portrait model where the host looks for the background model.
  void InstallModel() { MakeTestModel("portrait", folder_ / "ai" / OnnxSegmenter::kModelFile); }
  // Reads the file again on each call, so an expectation on it proves the choice reached the disk
  // and not just the view model's memory.
  AppPreferences Saved() { return AppPreferences::TryLoad(folder_.Path()).Value(); }
  // A 64x36 picture file.
  std::filesystem::path Picture(const std::string& name) {
    const std::filesystem::path path = folder_ / "pictures" / name;
    std::filesystem::create_directories(path.parent_path());
    // Four bytes per pixel, so the buffer is 64 * 36 * 4 = 9216 bytes, all set to 200.
    WritePng(path, 64, 36, std::vector<std::uint8_t>(64 * 36 * 4, 200));
    return path;
  }
  // The preferences have to be on disk before InitializeAsync, which reads them from the folder.
  // Waiting for PendingWork afterwards lets the background work started by the initialisation end
  // before the test looks at the result.
  void Initialize(const AppPreferences& saved) {
    ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
    Run(vm_->InitializeAsync());
    Run(vm_->PendingWork());
  }

  // Add-ons served on 127.0.0.1: "ai" with the tiny model, "face" with its two model files.
  std::shared_ptr<AddOns> ServeAddOns() {
    // The model is made under "made" and not under "ai", so the host cannot find it until the
    // add-on has been downloaded.
    const std::filesystem::path model = folder_ / "made" / OnnxSegmenter::kModelFile;
    MakeTestModel("portrait", model);
    site_.Add("ai", "AI runtime and background model", "1", {{OnnxSegmenter::kModelFile, ReadText(model)}});
    // The face files hold plain words instead of models. These tests can therefore check the
    // installation and the hand-over to the engine, but not the finding of a face.
    site_.Add("face", "Face tracking models", "1",
              {{"face_detection_yunet_2023mar.onnx", "detector"}, {"liveportrait/landmark.onnx", "landmarks"}});
    site_.Start();
    auto catalogue = site_.Catalogue(folder_ / "AddOns", ui_, pool_, addOnLog_);
    // The folder is looked up at each call, because the answer changes once the add-on is
    // installed. Until the store has a folder for it, the host gets a path that does not exist.
    // The captured pointer keeps the catalogue alive as long as the host holds this function.
    host_->ModelFolder = [catalogue] {
      return catalogue->Store().Folder(*catalogue->Find("ai")).value_or(std::filesystem::path("/nonexistent"));
    };
    vm_->SetAddOns(catalogue);
    return catalogue;
  }
  // Waits for the prompt the view model opened, then answers it.
  void Answer(AddOns& catalogue, bool download) {
    // The prompt opens from work on the UI queue, so the queue has to run until it shows.
    // Answering earlier would find no prompt to answer.
    ui_->RunUntil([&] { return catalogue.IsPrompting(); });
    if (download) {
      StartedTask<void>(catalogue.DownloadAsync()).Wait(*ui_);
    } else {
      catalogue.Cancel();
    }
    // The change that waited for the answer goes on only now, so its outcome can be checked after
    // this.
    Run(vm_->PendingWork());
  }

  AddOnSite site_;
  std::vector<std::string> addOnLog_;
};

// Walks through the three picker positions: 0 is off, 1 is blur and 2 is a picture. After each
// change the view model, the effect and the saved file have to agree.
TEST_F(MainViewModelBackgroundTest, BlurAndAPictureAreAppliedToTheEffectAndSaved) {
  InstallModel();
  Initialize(AppPreferences());
  EXPECT_TRUE(vm_->CanChangeBackground());
  EXPECT_EQ(vm_->BackgroundNote(), std::nullopt);

  vm_->SetBackgroundIndex(1);
  Run(vm_->PendingWork());
  EXPECT_EQ(vm_->BackgroundIndex(), 1);
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Blur);
  EXPECT_TRUE(vm_->ShowsBlurStrength());
  EXPECT_TRUE(vm_->CanChangeBlurStrength());
  EXPECT_EQ(Saved().Background, BackgroundMode::Blur);
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);

  const std::filesystem::path picture = Picture("wall.png");
  // Passes the picture along with the mode, where SetBackgroundIndex(2) could name only the mode.
  Run(vm_->ChangeBackgroundAsync(BackgroundMode::Image, picture));
  EXPECT_EQ(vm_->BackgroundIndex(), 2);
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Image);
  EXPECT_EQ(vm_->BackgroundImageName(), "wall.png");
  EXPECT_TRUE(vm_->ShowsBackgroundPicture());
  EXPECT_FALSE(vm_->ShowsBlurStrength());
  EXPECT_EQ(Saved().Background, BackgroundMode::Image);
  EXPECT_EQ(Saved().BackgroundImage, picture.string());

  // A picture that cannot be read changes nothing.
  Run(vm_->ChangeBackgroundAsync(BackgroundMode::Image, folder_ / "pictures" / "gone.png"));
  // The message gives just the file name, without its folder. The earlier picture stays both
  // applied and saved, so a failed choice costs the user nothing.
  EXPECT_EQ(vm_->ErrorMessage(), "Background image not found: gone.png");
  EXPECT_EQ(vm_->BackgroundIndex(), 2);
  EXPECT_EQ(Saved().BackgroundImage, picture.string());

  vm_->SetBackgroundIndex(0);
  Run(vm_->PendingWork());
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Off);
  EXPECT_EQ(Saved().Background, BackgroundMode::Off);
  EXPECT_EQ(Saved().BackgroundImage, picture.string()) << "the picture stays chosen";
}

// Position 2 has nothing to show without a picture, so the view model refuses it but still opens
// the chooser. The picker goes on reporting the applied mode, 0.
TEST_F(MainViewModelBackgroundTest, ThePictureModeWithoutAPictureOpensTheChooserAndLeavesTheEffect) {
  InstallModel();
  Initialize(AppPreferences());
  vm_->SetBackgroundIndex(2);
  // Checked before any pending work has run: the refusal is immediate.
  EXPECT_EQ(vm_->ErrorMessage(), "Choose a background picture first.");
  EXPECT_TRUE(vm_->ShowsBackgroundPicture());
  EXPECT_EQ(vm_->BackgroundIndex(), 0);
  Run(vm_->PendingWork());
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Off);
  // Choosing the applied mode again hides the chooser.
  vm_->SetBackgroundIndex(0);
  EXPECT_FALSE(vm_->ShowsBackgroundPicture());
}

// Falling back to blur keeps the room hidden when the chosen picture is gone. Full strength is
// used in place of the saved 40, and neither replacement is written to disk.
TEST_F(MainViewModelBackgroundTest, ASavedPictureThatFailsAtStartFallsBackToFullBlur) {
  InstallModel();
  AppPreferences saved;
  saved.Background = BackgroundMode::Image;
  saved.BackgroundImage = (folder_ / "gone.png").string();
  saved.BlurStrength = 40;
  ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
  // The raw text is kept so that any write with a different content would show. Initialize is not
  // used here, because this has to be read between the save and the start.
  const std::string before = ReadText(folder_ / "app.json");
  Run(vm_->InitializeAsync());
  Run(vm_->PendingWork());
  EXPECT_EQ(vm_->ErrorMessage(), "Background image not found: gone.png The background is blurred instead.");
  EXPECT_EQ(vm_->BackgroundIndex(), 1);
  EXPECT_EQ(vm_->BlurStrength(), 100);
  EXPECT_EQ(host_->Effect->BlurStrength(), 100);
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Blur);
  EXPECT_EQ(ReadText(folder_ / "app.json"), before) << "the saved choice stays";
}

// Runs the same choice twice, first with the prompt cancelled and then with the download accepted.
// The choice itself waits for the answer, so the user need not pick blur again after the
// installation.
TEST_F(MainViewModelBackgroundTest, TheAddOnPromptCancelledLeavesTheBackgroundAndInstalledAppliesIt) {
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  Initialize(AppPreferences());
  // "wings" is not in the catalogue and is left out: an add-on that nobody offers cannot count as
  // one to install.
  EXPECT_EQ(vm_->MissingAddOns({"ai", "face", "wings"}), (std::vector<std::string>{"ai", "face"}));
  EXPECT_EQ(vm_->BackgroundUnavailable(), std::nullopt) << "the add-on can be installed";
  EXPECT_TRUE(vm_->CanChangeBackground());

  vm_->SetBackgroundIndex(1);
  Answer(*catalogue, false);
  EXPECT_EQ(vm_->BackgroundIndex(), 0);
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Off);
  EXPECT_EQ(Saved().Background, BackgroundMode::Off);

  // Empties the recorded names, so that the CanChangeBackground found below must come from the
  // installation.
  TakeRaised();
  vm_->SetBackgroundIndex(1);
  Answer(*catalogue, true);
  EXPECT_EQ(vm_->MissingAddOns(MainViewModel::BackgroundAddOns()), std::vector<std::string>());
  EXPECT_EQ(vm_->BackgroundIndex(), 1);
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Blur);
  EXPECT_EQ(Saved().Background, BackgroundMode::Blur);
  EXPECT_TRUE(WasRaised("CanChangeBackground"));
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
}

// Follows EnsureAiAsync through a prompt to its result. It answers true once the named add-ons are
// installed, and by then the engine has the models and no longer gives a reason against face
// sensing.
TEST_F(MainViewModelBackgroundTest, EnsuringFaceTrackingInstallsBothAddOnsAndHandsTheModelsToTheEngine) {
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  Initialize(AppPreferences());
  ASSERT_TRUE(engine_->FaceSensingUnavailable());
  // The engine does have a reason at this point. The view model holds it back because an
  // installation can remove it, and the switch stays usable so that it can open the prompt.
  EXPECT_EQ(vm_->FaceSensingUnavailable(), std::nullopt) << "none while the face add-ons are missing";
  EXPECT_TRUE(vm_->CanKeepFaceCentered());

  // The task is started but not waited for. It cannot end before the prompt is answered, so
  // waiting here would block the test.
  const StartedTask<bool> ensured(
      vm_->EnsureAiAsync(engine_->FaceSensingUnavailable(), "Face tracking", MainViewModel::FaceAddOns(), 0));
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  // rfind with position 0 tests for a prefix, so the rest of the prompt's wording is left open.
  EXPECT_EQ(catalogue->PromptText().value_or("").rfind("Face tracking needs a ", 0), 0u);
  StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
  EXPECT_TRUE(ensured.Wait(*ui_));
  EXPECT_EQ(vm_->MissingAddOns(MainViewModel::FaceAddOns()), std::vector<std::string>());
  EXPECT_EQ(engine_->FaceSensingUnavailable(), std::nullopt);
  EXPECT_EQ(vm_->FaceSensingUnavailable(), std::nullopt);

  // Everything installed: no prompt, even with a reason.
  EXPECT_TRUE(
      StartedTask<bool>(vm_->EnsureAiAsync("not now", "Face tracking", MainViewModel::FaceAddOns(), 0)).Wait(*ui_));
  // A reason was passed in, "not now", yet the answer was true: with no add-on missing there is
  // nothing to ask the user.
  EXPECT_FALSE(catalogue->IsPrompting());
}

// The switch asks for the add-ons first and takes effect after the download. Turning it on also
// moves the zoom to 2.0, in the view model, the framing and the saved file alike.
TEST_F(MainViewModelBackgroundTest, KeepingTheFaceCentredOffersTheAddOnsThenZoomsToTwo) {
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  Initialize(AppPreferences());
  TakeRaised();
  vm_->SetKeepFaceCentered(true);
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  EXPECT_FALSE(vm_->KeepFaceCentered()) << "off until the add-ons are installed";
  // The switch in the window already shows on, so the property is raised to make it read the value
  // again and show off.
  EXPECT_TRUE(WasRaised("KeepFaceCentered"));
  EXPECT_FALSE(host_->FramingUsed->FollowFace());

  Answer(*catalogue, true);
  EXPECT_TRUE(vm_->KeepFaceCentered());
  EXPECT_TRUE(vm_->WatchesFace());
  EXPECT_EQ(vm_->DigitalZoom(), 2.0);
  EXPECT_EQ(vm_->DigitalZoomHeader(), "Digital zoom: 2.0\u00d7");
  EXPECT_TRUE(host_->FramingUsed->FollowFace());
  EXPECT_EQ(host_->FramingUsed->Zoom(), 2.0);
  EXPECT_TRUE(Saved().KeepFaceCentered);
  EXPECT_EQ(Saved().DigitalZoom, 2.0);

  // Turning it off keeps the zoom.
  vm_->SetKeepFaceCentered(false);
  EXPECT_FALSE(host_->FramingUsed->FollowFace());
  EXPECT_FALSE(Saved().KeepFaceCentered);
  EXPECT_EQ(Saved().DigitalZoom, 2.0);
}

TEST_F(MainViewModelBackgroundTest, TheBubbleFollowsTheFaceOnlyAfterTheFaceAddOnsAreInstalled) {
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  Initialize(AppPreferences());
  // The bubble watches the face only while it is open, so without this WatchesFace would stay
  // false even after the installation.
  vm_->SetBubbleOpen(true);
  TakeRaised();
  vm_->SetBubbleCropIndex(2);
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  EXPECT_EQ(catalogue->PromptText().value_or("").rfind("Face tracking needs a ", 0), 0u);
  EXPECT_EQ(vm_->BubbleCropIndex(), 0) << "the choice snaps back until the add-ons are installed";
  // Exactly one name: the refused choice redraws the picker and changes no setting.
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{"BubbleCropIndex"});
  EXPECT_FALSE(vm_->WatchesFace());

  Answer(*catalogue, true);
  EXPECT_EQ(vm_->BubbleCropIndex(), 2);
  EXPECT_TRUE(vm_->BubbleWatchesFace());
  EXPECT_TRUE(vm_->WatchesFace());
  EXPECT_TRUE(WasRaised("WatchesFace"));
  EXPECT_EQ(Saved().Bubble->Crop, BubbleCrop::FollowFace);
}

// The crop is first set to 1, Manual, which is not the default. A cancelled prompt that reset the
// crop to 0 would otherwise look the same as one that left it alone.
TEST_F(MainViewModelBackgroundTest, ACancelledFaceDownloadLeavesTheBubbleCrop) {
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  Initialize(AppPreferences());
  vm_->SetBubbleCropIndex(1);
  vm_->SetBubbleCropIndex(2);
  Answer(*catalogue, false);
  EXPECT_EQ(vm_->BubbleCropIndex(), 1);
  EXPECT_EQ(Saved().Bubble->Crop, BubbleCrop::Manual);
}

// No add-on catalogue is given to the view model here, so there is no prompt to open. It then
// passes on the engine's own reason and disables the switch.
TEST_F(MainViewModelBackgroundTest, WithoutFaceSensingKeepingTheFaceCentredStaysOff) {
  Initialize(AppPreferences());
  ASSERT_TRUE(engine_->FaceSensingUnavailable());
  EXPECT_EQ(vm_->FaceSensingUnavailable(), engine_->FaceSensingUnavailable()) << "no add-on can bring it";
  EXPECT_FALSE(vm_->CanKeepFaceCentered());
  TakeRaised();
  vm_->SetKeepFaceCentered(true);
  // The name that makes the switch show off again is posted to the UI queue, so the queue has to
  // run before the recorded names are read.
  ui_->RunPending();
  EXPECT_FALSE(vm_->KeepFaceCentered());
  EXPECT_EQ(TakeRaised(), std::vector<std::string>{"KeepFaceCentered"}) << "the switch shows off again";
  EXPECT_FALSE(host_->FramingUsed->FollowFace());
  EXPECT_FALSE(Saved().KeepFaceCentered);
}

TEST_F(MainViewModelBackgroundTest, BlurStrengthRoundsHalvesAwayClampsAndReachesTheEffect) {
  Initialize(AppPreferences());
  struct Case {
    double Written;
    std::int32_t Stored;
  };
  // 62.5 has to become 63, which tells rounding away from zero from rounding to the even
  // neighbour, 62. -3 and 100.4 are held to the range 0 to 100, and NaN ends at 100.
  for (const Case& c : std::vector<Case>{{37.5, 38}, {-3, 0}, {100.4, 100}, {kBackgroundTestNaN, 100}, {62.5, 63}}) {
    vm_->SetBlurStrength(c.Written);
    EXPECT_EQ(vm_->BlurStrength(), c.Stored) << c.Written;
    EXPECT_EQ(host_->Effect->BlurStrength(), c.Stored) << c.Written;
    EXPECT_EQ(Saved().BlurStrength, c.Stored) << c.Written;
  }
}

// Digital zoom is kept between 1.0 and 4.0, and a written value has to reach the framing and the
// saved file unchanged from what the view model reports.
TEST_F(MainViewModelBackgroundTest, DigitalZoomClampsAndMirroringReachesEngineAndFraming) {
  Initialize(AppPreferences());
  struct Case {
    double Written;
    double Stored;
    std::string Header;
  };
  // The cases share one view model and their order counts: NaN is ignored, so the last case still
  // shows the 2.25 of the case before. The header rounds to one decimal, 2.25 to 2.3, while the
  // stored zoom keeps both.
  for (const Case& c : std::vector<Case>{{5, 4.0, "Digital zoom: 4.0\u00d7"},
                                         {0.5, 1.0, "Digital zoom: 1.0\u00d7"},
                                         {2.25, 2.25, "Digital zoom: 2.3\u00d7"},
                                         {kBackgroundTestNaN, 2.25, "Digital zoom: 2.3\u00d7"}}) {
    vm_->SetDigitalZoom(c.Written);
    EXPECT_EQ(vm_->DigitalZoom(), c.Stored) << c.Written;
    EXPECT_EQ(vm_->DigitalZoomHeader(), c.Header) << c.Written;
    EXPECT_EQ(host_->FramingUsed->Zoom(), c.Stored) << c.Written;
    EXPECT_EQ(Saved().DigitalZoom, c.Stored) << c.Written;
  }

  // Turned on and then off, so that the second pass has a set mirror to clear in the engine and
  // the framing.
  for (const bool on : {true, false}) {
    vm_->SetMirrorCamera(on);
    EXPECT_EQ(engine_->Mirror(), on);
    EXPECT_EQ(host_->FramingUsed->Mirror(), on);
    EXPECT_EQ(Saved().MirrorCamera, on);
  }
}

// Values read from the file go through the same limits as values written by the user: a strength
// of 250 becomes 100 and a zoom of 9 becomes 4.0. A saved face centring that cannot run starts
// off, without an error message.
TEST_F(MainViewModelBackgroundTest, ASavedChoiceComesBackAtStart) {
  InstallModel();
  AppPreferences saved;
  saved.Background = BackgroundMode::Blur;
  saved.BlurStrength = 250;
  saved.DigitalZoom = 9;
  saved.MirrorCamera = true;
  saved.KeepFaceCentered = true;
  Initialize(saved);
  EXPECT_EQ(vm_->BlurStrength(), 100);
  EXPECT_EQ(vm_->BackgroundIndex(), 1);
  EXPECT_EQ(host_->Effect->Mode(), BackgroundMode::Blur);
  EXPECT_EQ(vm_->DigitalZoom(), 4.0);
  EXPECT_EQ(host_->FramingUsed->Zoom(), 4.0);
  EXPECT_TRUE(engine_->Mirror());
  EXPECT_TRUE(host_->FramingUsed->Mirror());
  EXPECT_FALSE(vm_->KeepFaceCentered()) << "face sensing is unavailable";
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
}

TEST_F(MainViewModelBackgroundTest, AModelThatFailsAfterwardsSaysWhatMeetingAppsSee) {
  InstallModel();
  Initialize(AppPreferences());
  vm_->SetBackgroundIndex(1);
  Run(vm_->PendingWork());
  ASSERT_EQ(vm_->BackgroundIndex(), 1);

  // Replaces the working effect with one whose segmenter cannot be made, which stands in for a
  // model that breaks after the background was applied.
  host_->Effect =
      BackgroundEffect::Create([]() -> std::unique_ptr<ISegmenter> { throw std::runtime_error("the model broke"); },
                               [](const std::string&) {}, pool_);
  host_->Effect->SetMode(BackgroundMode::Blur);
  // Waits until the load has failed. Reporting earlier could find a model that is still loading
  // and no problem to tell.
  EXPECT_THROW(SyncWait(host_->Effect->Loaded(*pool_)), std::runtime_error);

  // The text depends on the strength. At 40% the room can still be made out behind the blur, at
  // 100% it cannot, so each strength gets its own sentence about what others see.
  vm_->SetBlurStrength(40);
  vm_->ReportModelProblem();
  EXPECT_EQ(vm_->ErrorMessage(),
            "Background effects are unavailable: the model broke Meeting apps see the 40% blur, with the room "
            "showing through, until you choose None.");
  vm_->SetBlurStrength(100);
  vm_->ReportModelProblem();
  EXPECT_EQ(vm_->ErrorMessage(),
            "Background effects are unavailable: the model broke Meeting apps see only the background until you "
            "choose None.");
  // The note under the picker carries just the cause. The part about meeting apps belongs to the
  // error message.
  EXPECT_EQ(vm_->BackgroundNote(), "Background effects are unavailable: the model broke");
}

}  // namespace
}  // namespace pelmorant
