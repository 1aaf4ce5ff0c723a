// The pet block of the main view model on a real engine: starter pets made here (a manifest and
// plain-colour animated WebP clips) installed from the program folder or from a "pets" add-on
// served on 127.0.0.1, their action buttons, the pet hotkeys and the face switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/FakeFaceSensor.h"
#include "model/addons/AddOnManifest.h"
#include "model/addons/BuiltInAddOnManifest.h"
#include "model/pets/PetLibrary.h"
#include "model/settings/HotkeySettings.h"
#include "model/text/DocumentText.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "support/AddOnSite.h"
#include "support/Bt601Reference.h"
#include "support/Files.h"
#include "support/StartedTask.h"
#include "support/TestModels.h"
#include "support/TestPets.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/main/OverlayViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// Adds pet helpers to the overlay fixture: files for starters, placement and luma probes, and a
// local add-on site. The starters' folder does not exist until a test writes a pet into it, so a
// test chooses between program pets and add-on pets by what it creates.
class MainViewModelPetsTest : public OverlayViewModelTest {
 protected:
  MainViewModelPetsTest() = default;
  explicit MainViewModelPetsTest(EngineServices services)
      : OverlayViewModelTest(std::make_shared<FlatLiveSource>(16), std::move(services)) {}

  std::filesystem::path Starters() const { return folder_ / "program" / "pets"; }

  // Adds the starter through the view model; it must work.
  std::string AddPet(const std::string& name) {
    // Runs the whole task before looking, so a failed install shows here. The new pet is selected
    // by then, which is why its id can be read from the selection.
    Run(vm_->AddStarterPetAsync(name));
    EXPECT_FALSE(vm_->ErrorMessage().has_value()) << vm_->ErrorMessage().value_or("");
    return Selected().Id.value_or("");
  }
  void MoveSelected(std::int32_t x, std::int32_t y) { vm_->ApplyRect({x, y, kPetSide, kPetSide}, true); }
  // The luma in the middle of a pet placed at (x, y), after a tick.
  int PetLuma(int x, int y) {
    // Ticks first, so the value reflects the latest change. Calling Luma() directly afterwards
    // reads another place in the same frame.
    TickFeed();
    return Luma(x + kPetSide / 2, y + kPetSide / 2);
  }
  void Select(const std::string& id) {
    for (const auto& row : vm_->Overlays()->Items()) {
      if (row->Id() == id) vm_->SetSelectedOverlay(row);
    }
    vm_->LoadEditor();
  }

  // The catalogue of the site's add-ons, given to the view model.
  std::shared_ptr<AddOns> ServeAddOns() {
    // The site starts before the catalogue is made from it, and each test that calls this adds its
    // add-ons to site_ beforehand.
    site_.Start();
    auto catalogue = site_.Catalogue(folder_ / "AddOns", ui_, pool_, addOnLog_);
    vm_->SetAddOns(catalogue);
    return catalogue;
  }
  // A "pets" add-on with the starter "Dog".
  void AddPetsAddOn() {
    // WritePet() also makes the idle clip, so naming only the wave gives the three files read
    // below. The Dog/ prefix in the add-on becomes the starter's name.
    WritePet(folder_ / "made" / "Dog", {{"wave", kWaveColour}});
    std::vector<SiteFile> files;
    for (const char* file : {"pet.json", "idle.webp", "wave.webp"}) {
      files.push_back({std::string("Dog/") + file, ReadText(folder_ / "made" / "Dog" / file)});
    }
    site_.Add("pets", "Starter pets", "1", files);
  }

  AddOnSite site_;
  std::vector<std::string> addOnLog_;
};

TEST_F(MainViewModelPetsTest, StarterPetsComeFromTheProgramFolderElseFromThePetsAddOn) {
  EXPECT_TRUE(vm_->StarterPets().empty()) << "no folder and no add-on service";
  // Two folders differing only in case need a file system that keeps them apart.
  WritePet(Starters() / "cat", {});
  WritePet(Starters() / "Cat", {});
  std::filesystem::create_directories(Starters() / "bird");
  // Upper case sorts first, both get a capital in the shown name, and bird is left out because it
  // has no files.
  EXPECT_EQ(vm_->StarterPets(), (std::vector<PetChoice>{{"Cat", "Cat"}, {"cat", "Cat"}}));

  // Only a pet.json exactly one folder deep makes a starter: deep/er/pet.json is too far down and
  // readme.txt is in no folder. The contents do not matter for the list, as {} is enough here.
  site_.Add("pets", "Starter pets", "1",
            {{"dragon/pet.json", "{}"}, {"dragon/idle.webp", "x"}, {"deep/er/pet.json", "{}"}, {"readme.txt", "x"}});
  ServeAddOns();
  EXPECT_EQ(vm_->PetsAddOn()->Id, "pets");
  EXPECT_EQ(vm_->StarterPets().size(), 2u) << "the program's pets come first";
  // The bird folder remains, so the pets folder still exists but offers nothing, and the add-on's
  // list takes over.
  std::filesystem::remove_all(Starters() / "cat");
  std::filesystem::remove_all(Starters() / "Cat");
  EXPECT_EQ(vm_->StarterPets(), (std::vector<PetChoice>{{"dragon", "Dragon"}})) << "an empty \"pets\" folder";
}

TEST_F(MainViewModelPetsTest, TheShippedManifestOffersItsStarterPets) {
  site_.Start();
  const std::shared_ptr<AddOns> catalogue =
      site_.Catalogue(folder_ / "AddOns", ui_, pool_, addOnLog_, std::nullopt,
                      AddOnManifest::Parse(DecodeDocumentText(BuiltInAddOnManifest())));
  vm_->SetAddOns(catalogue);
  EXPECT_EQ(vm_->StarterPets(), (std::vector<PetChoice>{{"cat", "Cat"}, {"dog", "Dog"}, {"dragon", "Dragon"}}));

  // Its files are not to be had here: the download fails in the prompt and no pet is added.
  StartedTask<void> adding(vm_->AddStarterPetAsync("cat"));
  // The add task stays pending until the prompt is answered, so the queue is run only until the
  // prompt appears.
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  EXPECT_EQ(catalogue->PromptText(), "Pets needs a 1 MB download");
  StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
  // A failed download keeps the prompt open for another try; cancelling is what lets the waiting
  // task end.
  EXPECT_TRUE(catalogue->CanRetry());
  catalogue->Cancel();
  adding.Wait(*ui_);
  EXPECT_TRUE(vm_->Overlays()->Items().empty());
  EXPECT_FALSE(vm_->ErrorMessage().has_value());
}

TEST_F(MainViewModelPetsTest, AStarterFromTheProgramFolderIsSelectedAndShowsItsIdle) {
  WritePet(Starters() / "cat", {{"wave", kWaveColour}});
  const std::string id = AddPet("cat");
  EXPECT_TRUE(vm_->IsPetSelected());
  EXPECT_EQ(vm_->SelectedOverlay()->Title(), "Pet: Cat");
  EXPECT_NEAR(PetLuma(100, 100), kIdleColour.Luma(), 2);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "Pets" / "cat" / "pet.json"));

  // The same starter again while the first shows: its files replaced, a second overlay.
  MoveSelected(400, 100);
  // A new pet lands at (100, 100), so with the first moved to x 400 both can be measured
  // separately.
  AddPet("cat");
  EXPECT_EQ(vm_->Overlays()->Items().size(), 2u);
  EXPECT_NE(Selected().Id, id);
  EXPECT_NEAR(PetLuma(100, 100), kIdleColour.Luma(), 2);
  EXPECT_NEAR(Luma(400 + kPetSide / 2, 100 + kPetSide / 2), kIdleColour.Luma(), 2);
}

TEST_F(MainViewModelPetsTest, AStarterThatCannotBeInstalledSaysWhy) {
  WritePet(Starters() / "cat", {});
  // The name .. would lead out of the starters' folder if joined to its path; it gets the same
  // answer as an unknown name.
  for (const std::string name : {"unicorn", ".."}) {
    Run(vm_->AddStarterPetAsync(name));
    EXPECT_EQ(vm_->ErrorMessage(), "There is no starter pet called \"" + name + "\".");
  }
  // A plain file of that name keeps the Pets folder from being created, so the copy fails.
  WriteText(folder_ / "Pets", "a file where the pets folder should be");
  Run(vm_->AddStarterPetAsync("cat"));
  // rfind() from position 0 gives 0 only when the message begins with this text; the reason after
  // the colon may differ between systems and is left open.
  EXPECT_EQ(vm_->ErrorMessage().value_or("").rfind(
                "Could not copy the Cat pet into " + (folder_ / "Pets" / "cat").string() + ": ", 0),
            0u)
      << vm_->ErrorMessage().value_or("");
  EXPECT_TRUE(vm_->Overlays()->Items().empty());
}

TEST_F(MainViewModelPetsTest, AStarterOfThePetsAddOnIsDownloadedFirst) {
  AddPetsAddOn();
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  EXPECT_EQ(vm_->StarterPets(), (std::vector<PetChoice>{{"Dog", "Dog"}}));

  // Cancelled: nothing added, no message.
  StartedTask<void> cancelled(vm_->AddStarterPetAsync("Dog"));
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  EXPECT_EQ(catalogue->PromptText().value_or("").rfind("Pets needs a ", 0), 0u) << *catalogue->PromptText();
  catalogue->Cancel();
  cancelled.Wait(*ui_);
  EXPECT_TRUE(vm_->Overlays()->Items().empty());
  EXPECT_FALSE(vm_->ErrorMessage().has_value());

  StartedTask<void> adding(vm_->AddStarterPetAsync("Dog"));
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
  adding.Wait(*ui_);
  ASSERT_FALSE(vm_->ErrorMessage().has_value()) << *vm_->ErrorMessage();
  EXPECT_TRUE(vm_->IsPetSelected());
  EXPECT_NEAR(PetLuma(100, 100), kIdleColour.Luma(), 2);
}

TEST_F(MainViewModelPetsTest, ActionButtonsCommandTheSelectedPet) {
  WritePet(Starters() / "cat", {{"wave", kWaveColour}, {"jump"}, {"sit"}, {"roll"}, {"walkLeft"}, {"spin"}});
  const std::string id = AddPet("cat");
  const std::vector<PetActionItem> actions = vm_->SelectedPetActions();
  ASSERT_EQ(actions.size(), 6u);
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // Only the first four actions get a hotkey: index 3 gives Ctrl+Alt+Shift+4, index 4 none.
    const std::string hotkey = i < 4 ? "Ctrl+Alt+Shift+" + std::to_string(i + 1) : "";
    EXPECT_EQ(actions[i].Hotkey, hotkey) << i;
  }
  EXPECT_EQ(actions[4], (PetActionItem{"walkLeft", "WalkLeft", ""}));

  vm_->CommandSelectedPet("wave");
  EXPECT_NEAR(PetLuma(100, 100), kWaveColour.Luma(), 2);
  EXPECT_FALSE(vm_->ErrorMessage().has_value());

  vm_->CommandSelectedPet("fly");
  // The engine is given the same command again to get the expected text, so its wording is not
  // repeated here.
  EXPECT_EQ(vm_->ErrorMessage(), engine_->CommandPet(id, "fly").Error());
  EXPECT_TRUE(vm_->ErrorMessage().has_value());

  vm_->AddTextOverlay();
  EXPECT_TRUE(vm_->IsTextOverlaySelected());
  EXPECT_TRUE(vm_->SelectedPetActions().empty());
  EXPECT_FALSE(vm_->IsPetSelected());
  EXPECT_EQ(vm_->SelectedPetReactions(), "This pet has no reactions.");
}

TEST_F(MainViewModelPetsTest, PetHotkeysCommandTheSelectedShownPetElseTheLastShown) {
  // Hotkey numbers follow the order given here: 1 is jump, 2 is wave.
  WritePet(Starters() / "cat", {{"jump"}, {"wave", kWaveColour}});
  const std::string first = AddPet("cat");
  MoveSelected(400, 100);
  // The first pet now stands at x 400 and this one at x 100, which the luma checks below rely on.
  const std::string last = AddPet("cat");
  // The selection, whether the last pet is hidden, the hotkey, and which pet waves after it.
  struct Case {
    const char* What;
    std::optional<std::string> Selected;
    bool HideLast;
    std::int32_t Number;
    bool FirstWaves, LastWaves;
  };
  const std::vector<Case> cases = {
      {"the selected shown pet", first, false, 2, true, false},
      {"nothing selected: the last shown pet", std::nullopt, false, 2, false, true},
      {"a hidden pet never", std::nullopt, true, 2, true, false},
      {"a hidden selected pet: the last shown", last, true, 2, true, false},
      {"3 with two actions: nothing", first, false, 3, false, false},
      {"0: nothing", first, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Both shown and back to their idle.
    for (const std::string& id : {first, last}) vm_->SetOverlayVisible(id, true);
    // Ten ticks let a wave from the previous case run out. The two asserts confirm it, or a
    // leftover wave could pass for a new one.
    for (int i = 0; i < 10; ++i) TickFeed();
    ASSERT_NEAR(Luma(100 + kPetSide / 2, 100 + kPetSide / 2), kIdleColour.Luma(), 2);
    ASSERT_NEAR(Luma(400 + kPetSide / 2, 100 + kPetSide / 2), kIdleColour.Luma(), 2);
    if (c.HideLast) vm_->SetOverlayVisible(last, false);
    vm_->RefreshOverlays(c.Selected.value_or(""));
    vm_->CommandPetByNumber(c.Number);
    TickFeed();
    const int wave = kWaveColour.Luma();
    // The pet at x 400 is the first and the one at x 100 the last. A hidden pet shows the
    // background, which must not come near the wave's luma either.
    EXPECT_EQ(std::abs(Luma(400 + kPetSide / 2, 100 + kPetSide / 2) - wave) <= 2, c.FirstWaves);
    EXPECT_EQ(std::abs(Luma(100 + kPetSide / 2, 100 + kPetSide / 2) - wave) <= 2, c.LastWaves);
  }
}

TEST_F(MainViewModelPetsTest, ReactionsAreListedByCue) {
  // The last case names openMouth first but lists smile first: the text follows a fixed order of
  // cues, not the JSON, and only its start is capitalised.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "This pet has no reactions."},
      {R"({"openMouth": "jump"})", "Open mouth \u2192 jump"},
      {R"({"openMouth": "jump", "smile": "wave"})", "Smile \u2192 wave, open mouth \u2192 jump"},
  };
  int n = 0;
  for (const auto& [reactions, text] : cases) {
    const std::string name = "pet" + std::to_string(++n);
    WritePet(Starters() / name, {{"wave", kWaveColour}, {"jump"}}, reactions);
    AddPet(name);
    EXPECT_EQ(vm_->SelectedPetReactions(), text) << reactions;
  }
  vm_->SetSelectedOverlay(nullptr);
  EXPECT_EQ(vm_->SelectedPetReactions(), "This pet has no reactions.");
}

TEST_F(MainViewModelPetsTest, TurningAFaceSwitchOnOffersTheFaceAddOnsAndCancelLeavesItOff) {
  site_.Add("ai", "AI runtime", "1", {{"runtime.bin", "runtime"}});
  site_.Add("face", "Face tracking models", "1", {{"face_detection_yunet_2023mar.onnx", "detector"}});
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  WritePet(Starters() / "cat", {{"wave", kWaveColour}});
  AddPet("cat");
  // Without the model files the engine gives a reason for refusing, yet the switch stays usable
  // because using it is how the download gets offered.
  ASSERT_TRUE(engine_->FaceSensingUnavailable());
  EXPECT_TRUE(vm_->CanToggleFollowFace()) << "the switch offers the download";
  EXPECT_EQ(vm_->FaceSensingNote(), "");
  TakeRaised();

  vm_->SetSelectedPetFollowsFace(true);
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  EXPECT_EQ(catalogue->PromptText().value_or("").rfind("Face tracking needs a ", 0), 0u);
  catalogue->Cancel();
  // The setter returns before the prompt is settled; its task must end first, then the queue
  // delivers the announcement.
  Run(vm_->PendingWork());
  ui_->RunPending();
  EXPECT_FALSE(vm_->SelectedPetFollowsFace());
  EXPECT_FALSE(Selected().FollowsFace);
  // Announced though the switch ends where it began, so the one flipped on screen goes back.
  EXPECT_TRUE(WasRaised("SelectedPetFollowsFace"));
}

TEST_F(MainViewModelPetsTest, ABrokenFaceModelIsShownAndTheSwitchesCanOnlyBeTurnedOff) {
  // The runtime is loaded from the tests' own folder, since the runtime.bin served below is only
  // text.
  OnnxRuntimeFiles::LoadBeside(OnnxRuntimeFolder());
  site_.Add("ai", "AI runtime", "1", {{"runtime.bin", "runtime"}});
  site_.Add("face", "Face tracking models", "1",
            {{"face_detection_yunet_2023mar.onnx", "not a model"}, {"liveportrait/landmark.onnx", "not a model"}});
  const std::shared_ptr<AddOns> catalogue = ServeAddOns();
  const StartedTask<bool> ensured(
      vm_->EnsureAiAsync(engine_->FaceSensingUnavailable(), "Face tracking", MainViewModel::FaceAddOns(), 0));
  ui_->RunUntil([&] { return catalogue->IsPrompting(); });
  StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
  ASSERT_TRUE(ensured.Wait(*ui_));
  // Downloaded files count as available whatever they hold; the damage shows only when the sensor
  // loads them.
  ASSERT_EQ(engine_->FaceSensingUnavailable(), std::nullopt);

  WritePet(Starters() / "cat", {{"wave", kWaveColour}});
  AddPet("cat");
  vm_->SetSelectedPetFollowsFace(true);
  ui_->RunPending();
  EXPECT_TRUE(vm_->SelectedPetFollowsFace());
  // The face sensor loads the damaged models once a pet follows the face, and fails.
  while (!engine_->FaceSensingUnavailable()) TickFeed();
  ui_->RunPending();
  EXPECT_EQ(vm_->FaceSensingNote(), engine_->FaceSensingUnavailable().value_or(""));
  EXPECT_FALSE(vm_->FaceSensingNote().empty());
  EXPECT_TRUE(vm_->CanToggleFollowFace()) << "on, so it can be switched off";
  EXPECT_FALSE(vm_->CanToggleReactToFace());
  EXPECT_FALSE(vm_->CanToggleClimbs());
  // Once off, the switch locks, as turning it on again is what the failed sensor rules out.
  vm_->SetSelectedPetFollowsFace(false);
  ui_->RunPending();
  EXPECT_FALSE(vm_->SelectedPetFollowsFace());
  EXPECT_FALSE(vm_->CanToggleFollowFace());
}

TEST_F(MainViewModelPetsTest, APetWithoutClimbingClipsCannotClimb) {
  WritePet(Starters() / "cat", {{"wave", kWaveColour}});
  const std::string id = AddPet("cat");
  EXPECT_EQ(vm_->PetClimbNote(), engine_->PetClimbUnavailable(id).value_or("<none>"));
  EXPECT_FALSE(vm_->PetClimbNote().empty());
  EXPECT_FALSE(vm_->CanToggleClimbs());
  EXPECT_FALSE(vm_->SelectedPetClimbs());
}

// The face sensors the engine loads are scripted, so a face can be placed and moved.
struct ScriptedFaces {
  std::shared_ptr<FaceScript> script_ = std::make_shared<FaceScript>();
  EngineServices Services() const {
    EngineServices services = ManualClocks().Services();
    services.LoadFaceSensor = script_->Loader(script_);
    return services;
  }
};

// ScriptedFaces has to come first: bases are built in the order listed, and Services() reads
// script_ while the pets fixture is being constructed.
class MainViewModelFollowingPetTest : protected ScriptedFaces, public MainViewModelPetsTest {
 protected:
  MainViewModelFollowingPetTest() : MainViewModelPetsTest(Services()) {}

  // Ticks until the pet `id` has moved.
  void TickUntilMoved(const std::string& id) {
    const auto x = [&] {
      for (const Overlay& overlay : engine_->Overlays()) {
        if (overlay.Id == id) return overlay.X;
      }
      return -1;
    };
    const std::int32_t from = x();
    // Sensing may take several frames, so it ticks until x changes. On a timeout the assert leaves
    // only this helper; the failure is recorded and the test goes on.
    ASSERT_TRUE(WaitUntil([&] {
      TickFeed();
      return x() != from;
    }));
    ui_->RunPending();
  }
};

TEST_F(MainViewModelFollowingPetTest, APetFollowingTheFaceMovesTheSelectionsRectExceptDuringADrag) {
  WriteFaceModelFiles(folder_ / "models");
  engine_->UseFaceModels(folder_ / "models", std::nullopt);
  WritePet(Starters() / "cat", {{"wave", kWaveColour}});
  const std::string first = AddPet("cat");
  vm_->SetSelectedPetFollowsFace(true);
  MoveSelected(400, 100);
  const std::string second = AddPet("cat");
  vm_->SetSelectedPetFollowsFace(true);
  // Only the selected pet's movement concerns the rect, so the first is picked again after adding
  // the second changed the selection.
  Select(first);
  script_->SetBox(FaceBox{800, 300, 1000, 500}, 4);

  TakeRaised();
  TickUntilMoved(first);
  EXPECT_TRUE(WasRaised("SelectedOverlayRect"));
  EXPECT_TRUE(WasRaised("SelectedOverlayPosition"));

  // The dragged pet is held where the drag puts it; the other one still follows.
  vm_->BeginDrag();
  TakeRaised();
  // Waiting for the second pet to move proves the feed kept running, so the silence checked next
  // is not just a lack of ticks.
  TickUntilMoved(second);
  EXPECT_FALSE(WasRaised("SelectedOverlayRect"));
  EXPECT_FALSE(WasRaised("SelectedOverlayPosition"));
  vm_->EndDrag();
}

}  // namespace
}  // namespace pelmorant
