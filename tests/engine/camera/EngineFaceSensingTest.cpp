#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "engine/camera/EngineTestKit.h"
#include "engine/camera/FakeFaceSensor.h"
#include "engine/camera/PetFiles.h"
#include "model/settings/PelmorantSettings.h"
#include "support/MediaFiles.h"
#include "support/StillWriter.h"
#include "support/TestModels.h"

namespace pelmorant {
namespace {

using namespace testing;

// A square of 200 by 200 pixels. Tests compare the engine's latest face with it to know that a
// scripted detection has come all the way back.
constexpr FaceBox kFace{800, 300, 1000, 500};

// An engine on black frames whose ticks the test runs by hand, its face sensors scripted.
class EngineFaceSensingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model files have to be there before the start: an engine that finds none reports face
    // sensing as unavailable and offers no frames.
    WriteFaceModelFiles(folder_ / "models");
    EngineServices services = clocks_.Services();
    services.LoadFaceSensor = script_->Loader(script_);
    engine_ = PelmorantEngine::StartAsync(TestOptions(folder_), source_, log_.Callback(), services).Engine;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use engine_
    // without checking it. TearDown still runs, hence its null check.
    ASSERT_NE(engine_, nullptr);
    events_ = std::make_unique<EngineEvents>(*engine_);
  }
  void TearDown() override {
    // Null after a failed start or when a test has reset it. For tests that shut the engine down
    // themselves this is a second DisposeAsync on the same engine.
    if (engine_) engine_->DisposeAsync().Wait();
  }

  // `ticks` of engine time pass, a black frame arrives and a tick runs.
  void Tick(std::int64_t ticks = 333'333) {
    // Time moves before the frame is sent and the tick runs, so both see the new time. A tick of
    // time is 100 ns: 333'333 is 33.3 ms, one frame at 30 a second, and 1'000'000 is 100 ms.
    clocks_.Advance(ticks);
    source_->Send();
    engine_->RunTick();
  }
  // Runs a tick a frame period at a time until `done` holds; whether it did within the cap.
  bool TickUntil(const std::function<bool()>& done) {
    // Each poll also moves the engine's time by a frame period. How many polls are needed depends
    // on how fast the sensor thread gets on, so a test must not rely on how much engine time has
    // passed when this returns.
    return WaitUntil([&] {
      Tick();
      return done();
    });
  }

  // Offered counts frames handed to the sensor; Dropped counts those that were due while it was
  // still busy.
  FaceFrameHandoff::Counts Counts() const { return engine_->FaceFrameCounts(); }

  // A pet at (x, y), 64 pixels square, with its face options set by `edit` (not saved).
  Overlay AddPet(const std::string& manifest, int x, int y, const std::function<void(Overlay&)>& edit) {
    const auto added = engine_->AddImageOverlay(folder_ / manifest, x, y, 64, 64, 1.0);
    EXPECT_TRUE(added.Ok()) << added.Error().value_or("");
    // AddImageOverlay takes just place, size and opacity, so the face options need this second
    // step. The updated Overlay is returned, so tests compare later states with one that already
    // has its options.
    const auto updated = engine_->UpdateOverlay(
        added.Value().Id.value(),
        [&](Overlay overlay) {
          edit(overlay);
          return overlay;
        },
        false);
    EXPECT_TRUE(updated.Ok()) << updated.Error().value_or("");
    return updated.Value();
  }

  // Gives the Overlay as it is now, so a test can compare it with the one AddPet returned. An
  // unknown id fails the test but lets it run on with a default Overlay, because a fatal assertion
  // cannot be used in a function that returns a value.
  Overlay Find(const std::string& id) const {
    for (const Overlay& overlay : engine_->Overlays()) {
      if (overlay.Id == id) return overlay;
    }
    ADD_FAILURE() << "no overlay " << id;
    return {};
  }

  // Members are destroyed from the last to the first, so events_ goes before the engine it was
  // made from, and the folder, clocks and log go last.
  TempFolder folder_;
  ManualClocks clocks_;
  LogLines log_;
  // Shared, because a sensor that is still loading can outlast the engine and goes on using the
  // script.
  std::shared_ptr<FaceScript> script_ = std::make_shared<FaceScript>();
  std::shared_ptr<FlatLiveSource> source_ = std::make_shared<FlatLiveSource>(kBlack);
  std::shared_ptr<PelmorantEngine> engine_;
  std::unique_ptr<EngineEvents> events_;
};

TEST_F(EngineFaceSensingTest, NoSensorRunsUntilTheFaceIsWatched) {
  // Ticks 100 ms apart are far enough from each other for an offer on each, so the zero counts
  // below come from nobody wanting the face, not from too little time.
  for (int i = 0; i < 5; ++i) Tick(1'000'000);
  EXPECT_FALSE(engine_->FaceWanted());
  EXPECT_EQ(script_->Loads(), 0);
  EXPECT_EQ(Counts().Offered, 0);
  EXPECT_EQ(engine_->LatestFace(), std::nullopt);

  script_->SetBox(kFace);
  engine_->SetWatchFace(true);
  EXPECT_TRUE(engine_->FaceWanted());
  // The tick just hands the frame over; the box appears once the sensor thread has loaded the
  // sensor and run a detection.
  ASSERT_TRUE(TickUntil([&] { return engine_->LatestFace() == kFace; }));
  EXPECT_EQ(engine_->LatestLiveSighting().value().Box, kFace);
  // However many frames were offered while polling, the sensor was loaded once and then kept.
  EXPECT_EQ(script_->Loads(), 1);
}

TEST_F(EngineFaceSensingTest, OffersWhileTheSensorIsBusyAreDroppedAndCounted) {
  // 4 by 4 pixels of 4 bytes are 64 bytes, all 255: opaque white. Laid over the black picture, it
  // would show in what the sensor gets if Overlays were included.
  WritePng(folder_ / "white.png", 4, 4, std::vector<std::uint8_t>(64, 255));
  ASSERT_TRUE(engine_->AddImageOverlay(folder_ / "white.png", 0, 0, 64, 64, 1.0).Ok());
  engine_->SetWatchFace(true);
  script_->CloseGate();

  Tick(1'000'000);
  EXPECT_EQ(Counts().Offered, 1);
  // The sensor thread must be standing at the gate before more ticks run, so that the sensor is
  // surely busy when the next frames fall due.
  ASSERT_TRUE(WaitUntil([&] { return script_->Waiting() == 1; }));
  // Each of these ticks comes 100 ms after the last, so each has a frame due: three drops, and
  // Offered stays at 1.
  for (int i = 0; i < 3; ++i) Tick(1'000'000);
  EXPECT_EQ(Counts().Offered, 1);
  EXPECT_EQ(Counts().Dropped, 3);

  script_->OpenGate();
  ASSERT_TRUE(TickUntil([&] { return Counts().Offered == 2; }));
  // The next offer waits 100 ms.
  const std::int64_t dropped = Counts().Dropped;
  // The three steps add up to 999'998, two short of the 1'000'000 that make 100 ms. No frame is
  // due yet, so neither count may change: a frame that comes too early is not a drop.
  Tick(333'333);
  Tick(333'333);
  Tick(333'332);
  EXPECT_EQ(Counts().Offered, 2);
  EXPECT_EQ(Counts().Dropped, dropped);
  // The sensor sees the picture without the overlays.
  EXPECT_EQ(script_->Lumas().at(0), kBlack);
}

TEST_F(EngineFaceSensingTest, TheShutdownStopsTheSensorThreadAndDisposesTheSensor) {
  engine_->SetWatchFace(true);
  // A detection has to have run first; otherwise there might be no loaded sensor for the shutdown
  // to dispose.
  ASSERT_TRUE(TickUntil([&] { return script_->Detections() > 0; }));
  EXPECT_FALSE(script_->Disposed());

  engine_->DisposeAsync().Wait();
  // Checked without polling: the shutdown waits for the sensor thread, so the sensor is already
  // disposed when Wait returns.
  EXPECT_TRUE(script_->Disposed());
  EXPECT_EQ(script_->ThreadNames().at(0), "Pelmorant face sensor");
  EXPECT_TRUE(log_.Contains("Started the thread \"Pelmorant face sensor\"."));
  // These words belong to the warning given when the sensor does not end in time, as the next test
  // provokes.
  EXPECT_FALSE(log_.Contains("did not stop"));
}

TEST_F(EngineFaceSensingTest, ASensorStillLoadingAtTheShutdownIsLeftToEndAndDisposeOnItsOwn) {
  script_->CloseGate();
  engine_->SetWatchFace(true);
  // One tick hands over a frame, which makes the sensor thread start loading and stop at the
  // closed gate.
  Tick(1'000'000);
  ASSERT_TRUE(WaitUntil([&] { return script_->Waiting() == 1; }));

  // Returns although the sensor thread is still stuck: the shutdown gives it 2 s, logs the line
  // below and goes on.
  engine_->DisposeAsync().Wait();
  EXPECT_TRUE(log_.Contains("Shutdown: the face sensor did not stop within 2 s (a model still loading?); it releases "
                            "its models when it does."));
  // The engine is let go before the gate opens, so the sensor thread has to finish and dispose its
  // sensor without the test holding an engine.
  engine_.reset();
  script_->OpenGate();
  ASSERT_TRUE(WaitUntil([&] { return script_->Disposed(); }));
  // The frame handed over before the shutdown is not looked at once loading ends.
  EXPECT_EQ(script_->Detections(), 0);
}

TEST_F(EngineFaceSensingTest, AFailingSensorStopsFaceSensingForGoodWithOneError) {
  script_->ThrowOnDetect("the model broke");
  engine_->SetWatchFace(true);
  ASSERT_TRUE(TickUntil([&] { return engine_->FaceSensingUnavailable().has_value(); }));
  EXPECT_EQ(engine_->FaceSensingUnavailable(), "Face sensing stopped: the model broke");
  // The event is waited for separately, as it need not have arrived when the property is already
  // set.
  ASSERT_TRUE(events_->WaitForEvent("Problem: Face sensing stopped: the model broke"));
  EXPECT_TRUE(log_.Contains("Face sensing stopped: "));

  const std::int64_t offered = Counts().Offered;
  for (int i = 0; i < 5; ++i) Tick(1'000'000);
  // The watch is still switched on, but a sensor that failed for good means the face is no longer
  // wanted, so half a second of ticks offers nothing.
  EXPECT_FALSE(engine_->FaceWanted());
  EXPECT_EQ(Counts().Offered, offered);
  EXPECT_EQ(script_->Detections(), 1);
  const auto raised = events_->Raised();
  // Counted over everything raised, so a Problem repeated by the later ticks would show as 2.
  EXPECT_EQ(std::count(raised.begin(), raised.end(), "Problem: Face sensing stopped: the model broke"), 1);
}

TEST_F(EngineFaceSensingTest, TheFollowLoopMovesAFollowingAndAClimbingPetAndTheShutdownSavesThem) {
  WriteFollowingPet(folder_.Path());
  WriteClimbingPet(folder_.Path());
  const Overlay follower = AddPet("follower.json", 600, 400, [](Overlay& o) { o.FollowsFace = true; });
  const Overlay climber = AddPet("climber.json", 1200, 900, [](Overlay& o) { o.Climbs = true; });
  ASSERT_EQ(engine_->PetClimbUnavailable(climber.Id.value()), std::nullopt);
  // SetWatchFace was not called: a pet that follows or climbs is reason enough to run the sensor.
  EXPECT_TRUE(engine_->FaceWanted());
  // Atomic because the handler may run on a thread other than the test's.
  std::atomic<int> followed{0};
  engine_->PetsFollowed.Subscribe([&] { ++followed; });

  // The face drifts to the right, 4 pixels a detection.
  script_->SetBox(kFace, 4);
  ASSERT_TRUE(TickUntil([&] {
    const Overlay f = Find(follower.Id.value()), c = Find(climber.Id.value());
    // Both pets must have moved in the same poll. The follower is judged by X, as the face drifts
    // sideways, while the climber may move along either axis.
    return f.X != follower.X && (c.X != climber.X || c.Y != climber.Y);
  }));
  // Raised after the step that moved them.
  EXPECT_TRUE(WaitUntil([&] { return followed.load() > 0; }));

  engine_->DisposeAsync().Wait();
  const auto saved = PelmorantSettings::Load(folder_.Path());
  ASSERT_TRUE(saved.Ok());
  // AddPet did not save, so the file can hold the places the pets moved to only if the shutdown
  // wrote them.
  EXPECT_EQ(*saved.Value().Overlays, engine_->Overlays());
}

TEST_F(EngineFaceSensingTest, ASmileMakesAReactingPetPlayItsReaction) {
  WriteFollowingPet(folder_.Path());
  const Overlay pet = AddPet("follower.json", 600, 400, [](Overlay& o) { o.ReactsToFace = true; });
  FeedView feed(engine_->FeedName());
  const auto lumaAtPet = [&] {
    feed.Read(clocks_.UtcNow());
    // The pet covers 600 to 663 across and 400 to 463 down, so (630, 430) is near its middle. It
    // has not been told to follow, so one fixed point will do.
    return feed.Frame()[std::size_t{430} * kNv12Width + 630];
  };
  script_->SetBox(kFace);
  script_->SetMouthWidth(50);
  // The face's baseline is set while it is seen for 1.5 s, landmarks at most every 250 ms.
  ASSERT_TRUE(TickUntil([&] { return script_->LandmarkPasses() >= 10; }));
  EXPECT_NEAR(lumaAtPet(), kGreenLuma, 2);

  // 70 against a baseline of 50 is 40 % wider, which counts as a smile. The pet's picture then
  // turns from the green of its idle to the blue of its reaction.
  script_->SetMouthWidth(70);
  ASSERT_TRUE(TickUntil([&] { return std::abs(lumaAtPet() - kBlueLuma) <= 2; }));
}

TEST_F(EngineFaceSensingTest, AFollowerAddedAfterTheLastOneWasRemovedIsFollowedAgain) {
  WriteFollowingPet(folder_.Path());
  script_->SetBox(kFace, 4);
  const Overlay first = AddPet("follower.json", 600, 400, [](Overlay& o) { o.FollowsFace = true; });
  ASSERT_TRUE(TickUntil([&] { return Find(first.Id.value()).X != first.X; }));
  ASSERT_TRUE(engine_->RemoveOverlay(first.Id.value()).Ok());
  // A third of a second without any follower, so the loop runs with nothing to move before the
  // second pet comes. If following ended for good at that point, the last wait would fail.
  for (int i = 0; i < 10; ++i) Tick();

  const Overlay second = AddPet("follower.json", 200, 600, [](Overlay& o) { o.FollowsFace = true; });
  ASSERT_TRUE(TickUntil([&] { return Find(second.Id.value()).X != second.X; }));
}

TEST_F(EngineFaceSensingTest, AHeldPetIsNotFollowedUntilItIsLetGo) {
  WriteFollowingPet(folder_.Path());
  const Overlay pet = AddPet("follower.json", 600, 400, [](Overlay& o) { o.FollowsFace = true; });
  engine_->HoldPet(pet.Id.value(), true);
  script_->SetBox(kFace, 4);
  // Twenty detections at 4 pixels each take the face some 80 pixels along, plenty to move a pet
  // that is not held.
  ASSERT_TRUE(TickUntil([&] { return script_->Detections() >= 20; }));
  // Compares the whole Overlay, so holding the pet may not change its options either.
  EXPECT_EQ(Find(pet.Id.value()), pet);

  engine_->HoldPet(pet.Id.value(), false);
  ASSERT_TRUE(TickUntil([&] { return Find(pet.Id.value()).X != pet.X; }));
}

TEST_F(EngineFaceSensingTest, JumpAndBallWaitForTheClimbingStepWhileOtherPetsTakeTheNameAsItIs) {
  WriteFollowingPet(folder_.Path());
  WriteClimbingPet(folder_.Path());
  const Overlay follower = AddPet("follower.json", 600, 400, [](Overlay& o) { o.FollowsFace = true; });
  const Overlay climber = AddPet("climber.json", 1200, 900, [](Overlay& o) { o.Climbs = true; });
  // No tick runs here, so what is checked is that the command is accepted, in whatever case it is
  // written.
  EXPECT_TRUE(engine_->CommandPet(climber.Id.value(), "JUMP").Ok());
  EXPECT_TRUE(engine_->CommandPet(climber.Id.value(), "Ball").Ok());
  EXPECT_EQ(engine_->CommandPet(follower.Id.value(), "JUMP").Error(), "This pet cannot \"JUMP\"; it knows: wave, idle.");
}

TEST(EngineFaceModelsTest, MissingModelsKeepFaceSensingOffUntilFoldersWithThemAreGiven) {
  TempFolder folder;
  LogLines log;
  ManualClocks clocks;
  auto script = std::make_shared<FaceScript>();
  auto source = std::make_shared<FlatLiveSource>(kBlack);
  EngineServices services = clocks.Services();
  services.LoadFaceSensor = script->Loader(script);
  const auto engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback(), services).Engine;
  const auto tick = [&] {
    clocks.Advance(1'000'000);
    source->Send();
    engine->RunTick();
  };
  EXPECT_EQ(engine->FaceSensingUnavailable(), "Needs the face models: face_detection_yunet_2023mar.onnx and "
                                              "liveportrait/landmark.onnx in " +
                                                  (folder / "models").string());
  // The wish to watch is remembered although it cannot be met yet; it takes effect below as soon
  // as models are found, without being set again.
  engine->SetWatchFace(true);
  EXPECT_FALSE(engine->FaceWanted());
  tick();
  EXPECT_EQ(engine->FaceFrameCounts().Offered, 0);

  WriteFaceModelFiles(folder / "installed");
  engine->UseFaceModels(folder / "installed", std::nullopt);
  EXPECT_EQ(engine->FaceSensingUnavailable(), std::nullopt);
  EXPECT_TRUE(engine->FaceWanted());
  ASSERT_TRUE(WaitUntil([&] {
    tick();
    return script->Detections() > 0;
  }));
  engine->DisposeAsync().Wait();
}

TEST(EngineRealFaceSensorTest, TheEngineFindsTheFaceOnTheLivePictureWithTheRealDetector) {
  TempFolder folder;
  LogLines log;
  ShiftedClocks clocks;
  MakeFaceModelsFolder(folder / "models", "landmarks");
  // The astronaut's portrait at 600 pixels from (660, 240): the face's middle near (924, 392).
  const std::vector<std::uint8_t> astronaut = AstronautFrame(folder.Path(), 660, 240, 600);
  // The source hands out spans of `astronaut` without copying it here, so the picture is declared
  // before the engine and outlives it.
  auto source = std::make_shared<PacedPatternSource>([&](std::uint64_t) { return std::span(astronaut); });
  EngineOptions options = TestOptions(folder);
  options.RuntimeFolder = OnnxRuntimeFolder();
  const auto engine = PelmorantEngine::StartAsync(options, source, log.Callback(), clocks.Services()).Engine;
  engine->SetWatchFace(true);

  std::optional<FaceSighting> sighting;
  ASSERT_TRUE(WaitUntil([&] {
    sighting = engine->LatestLiveSighting();
    // A sighting without a box is a picture on which no face was found, so polling goes on until
    // there is a box.
    return sighting && sighting->Box;
  })) << engine->FaceSensingUnavailable().value_or("");
  engine->DisposeAsync().Wait();
  const FaceBox& box = *sighting->Box;
  // The box need only enclose the known middle of the face; its exact edges are up to the model.
  EXPECT_LT(box.X1, 924);
  EXPECT_GT(box.X2, 924);
  EXPECT_LT(box.Y1, 392);
  EXPECT_GT(box.Y2, 392);
  EXPECT_EQ(engine->FaceSensingUnavailable(), std::nullopt);
}

// A flat live picture of luma 200 with a numbered Clip: the sensor's box starts at the luma of
// the frame it saw.
TEST(EngineFaceSensingStandInTest, OnlyFramesOfTheLivePictureAloneAreLive) {
  constexpr int kLiveLuma = 200;
  TempFolder folder;
  LogLines log;
  ShiftedClocks clocks;
  MakeNumberedClip(folder / "wave.mp4", 45);
  WriteFaceModelFiles(folder / "models");
  auto script = std::make_shared<FaceScript>();
  script->SetBoxFromLuma();
  std::vector<std::uint8_t> live(kNv12FrameBytes, 128);
  // The luma plane becomes 200 and the chroma bytes stay at 128, which is neutral grey.
  std::fill_n(live.begin(), kNv12LumaBytes, kLiveLuma);
  auto source = std::make_shared<PacedPatternSource>([&](std::uint64_t) { return std::span(live); });
  EngineServices services = clocks.Services();
  services.LoadFaceSensor = script->Loader(script);
  const auto engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback(), services).Engine;
  ASSERT_TRUE(engine->ImportClip(folder / "wave.mp4", "Wave").Ok());
  ASSERT_TRUE(engine->SelectClip("Wave").Ok());
  engine->SetWatchFace(true);

  std::vector<SeenFace> seen;
  const auto record = [&] {
    const auto latest = engine->LatestSeenFace();
    // Keeps a detection when it differs from the last one kept, so repeated polls of the same
    // result add nothing.
    if (latest && (seen.empty() || !(seen.back() == *latest))) seen.push_back(*latest);
    return latest;
  };
  ASSERT_TRUE(WaitUntil([&] {
    const auto latest = record();
    return latest && latest->Box->X1 == kLiveLuma;
  }));
  ASSERT_TRUE(engine->RequestStandIn().Ok());
  ASSERT_TRUE(WaitUntil([&] {
    const auto latest = record();
    // A box starting below 150 is well away from 200, so it was found on a frame showing the Clip,
    // and the state confirms that the switch is over.
    return latest && latest->Box->X1 < 150 && engine->State() == SwitchState::StandIn;
  }));
  engine->DisposeAsync().Wait();

  for (const SeenFace& face : seen) {
    // Holds both ways: luma 200 must be live, and any other luma, including one from a mix of the
    // two pictures during the switch, must not be.
    EXPECT_EQ(face.Live, face.Box->X1 == kLiveLuma) << "a detection on a frame of luma " << face.Box->X1;
  }
  EXPECT_EQ(engine->LatestLiveSighting(), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
