/*
 * Lays pictures, text and pets over a black live picture and reads the Output Feed back to see
 * what was drawn. Tests add Overlays, run a tick by hand and compare the luma at chosen points;
 * each pet animation has one colour, so the luma tells what the pet is doing. Start and Stop are
 * separate from the fixture's set-up so that a test can shut the engine down, change settings.json
 * or a picture, and start again in the same folder. The messages for bad input are compared word
 * for word.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/camera/EngineTestKit.h"
#include "engine/camera/PetFiles.h"
#include "model/frames/Nv12Frame.h"
#include "model/pets/PetClimb.h"
#include "model/time/Ticks.h"
#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/IsolatedFontSettings.h"
#include "support/StillWriter.h"
#include "support/WebpWriter.h"

namespace pelmorant {
namespace {

using namespace testing;

// 4x4 straight BGRA of one opaque colour.
std::vector<std::uint8_t> Solid(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  std::vector<std::uint8_t> pixels;
  // Sixteen pixels of 4 bytes in the order blue, green, red, alpha: Solid(0, 0, 255) is red.
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {b, g, r, 255});
  return pixels;
}

// An engine on black frames whose ticks the test runs by hand, with pictures to lay on it.
class EngineOverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }

  void Start() {
    // A restart makes a new source, engine, event list and feed view, while the folder, clocks and
    // log carry over. The new engine therefore finds the saved settings, and log_ holds the lines
    // of both runs.
    source_ = std::make_shared<FlatLiveSource>(kBlack);
    engine_ = PelmorantEngine::StartAsync(TestOptions(folder_), source_, log_.Callback(), clocks_.Services()).Engine;
    ASSERT_NE(engine_, nullptr);
    events_ = std::make_unique<EngineEvents>(*engine_);
    feed_ = std::make_unique<FeedView>(engine_->FeedName());
  }
  void Stop() {
    if (engine_) engine_->DisposeAsync().Wait();
    // Lets TearDown call Stop again after a test has already done so; without an engine it does
    // nothing.
    engine_.reset();
  }

  // One frame period passes, a black frame arrives and a tick writes it, and the Output Feed is
  // read; the engine time of the tick.
  std::int64_t Tick() {
    clocks_.Advance(333'333);
    source_->Send();
    engine_->RunTick();
    // Luma reads the frame fetched here, so a change to an Overlay shows in Luma after the next
    // Tick and not before.
    EXPECT_EQ(feed_->Read(clocks_.UtcNow()).Status, FrameReadStatus::Fresh);
    // Animations are placed by this engine time, so a test can work out from it which picture
    // should be showing.
    return clocks_.Services().MonotonicNow();
  }

  // The luma at (x, y) of the frame read from the Output Feed after the last tick.
  int Luma(int x, int y) const { return feed_->Frame()[static_cast<std::size_t>(y) * kNv12Width + x]; }

  std::string Picture(const std::string& name) const { return (folder_ / name).string(); }

  Overlay AddPicture(const std::string& name, int x, int y, int side, double opacity = 1.0) {
    const auto added = engine_->AddImageOverlay(folder_ / name, x, y, side, side, opacity);
    EXPECT_TRUE(added.Ok()) << *added.Error();
    // After a failed add the test goes on with a default Overlay, which has not been placed on the
    // frame.
    return added.Ok() ? added.Value() : Overlay{};
  }

  void WritePet() const {
    // One colour for each animation: green for idle, blue for wave, red for doze. At 100 ms a
    // picture, the 10, 6 and 4 pictures last the 1000, 600 and 400 ms that pet.json states.
    WriteGifOf(folder_ / "idle.gif", {3}, 10, 10);
    WriteGifOf(folder_ / "wave.gif", {2}, 6, 10);
    WriteGifOf(folder_ / "doze.gif", {1}, 4, 10);
    WriteText(folder_ / "pet.json", R"({"name": "Cat", "width": 4, "height": 4,
      "idle": {"name": "idle", "file": "idle.gif", "durationMs": 1000}, "idleExitsMs": [0, 500],
      "actions": [{"name": "wave", "file": "wave.gif", "durationMs": 600, "interrupts": true}],
      "loops": [{"name": "doze", "file": "doze.gif", "durationMs": 400, "exitsMs": [0], "pose": "sleepy"}],
      "reactions": {"smile": "wave"}})");
  }

  IsolatedFontSettings fonts_;
  TempFolder folder_;
  ManualClocks clocks_;
  LogLines log_;
  std::shared_ptr<FlatLiveSource> source_;
  std::shared_ptr<PelmorantEngine> engine_;
  std::unique_ptr<EngineEvents> events_;
  std::unique_ptr<FeedView> feed_;
};

TEST_F(EngineOverlaysTest, EveryKindOfOverlayIsOnTheOutputFeedAtItsPlace) {
  WritePng(folder_ / "logo.png", 4, 4, Solid(255, 255, 255));
  WriteGifOf(folder_ / "anim.gif", {1, 2}, 2, 10);
  WriteAnimatedWebp(folder_ / "anim.webp", 4, 4, {Solid(0, 255, 0), Solid(0, 0, 255)}, {100, 100});
  WritePet();
  // Added first, so it gets the id 1 that an error message below names.
  const auto text = engine_->AddTextOverlay("H", 100, 100, 96, 1.0, "#FFFFFF", "Segoe UI");
  ASSERT_TRUE(text.Ok()) << *text.Error();
  AddPicture("logo.png", 400, 100, 64, 0.5);
  AddPicture("anim.gif", 600, 100, 64);
  AddPicture("anim.webp", 800, 100, 64);
  const Overlay pet = AddPicture("pet.json", 1000, 100, 64);
  // Lists what stands under "actions"; the idle and the doze loop are not among them.
  EXPECT_EQ(engine_->PetActions(pet.Id.value()), std::vector<std::string>{"wave"});

  // Two frames of 100 ms loop every 200 ms of engine time.
  const auto shownAt = [](std::int64_t time, int first, int second) {
    // At 250 ms the remainder is 50 ms, so the first picture shows; at 330 ms it is 130 ms, so the
    // second does.
    return time % (200 * kTicksPerMillisecond) < 100 * kTicksPerMillisecond ? first : second;
  };
  bool sawEach[2][2] = {};
  // From the first of these ticks to the last is 7 times 33.3 ms, 233 ms. That is longer than the
  // 200 ms loop, so both pictures must turn up.
  for (int i = 0; i < 8; ++i) {
    const std::int64_t time = Tick();
    // The text's ink is white somewhere in its box; the picture beside it is untouched.
    int brightest = 0;
    for (int y = 100; y < 100 + text.Value().Height; ++y) {
      // Which pixels the letter covers depends on the font, so the brightest one in the box is
      // tested instead of a fixed point.
      for (int x = 100; x < 100 + text.Value().Width; ++x) brightest = std::max(brightest, Luma(x, y));
    }
    EXPECT_GE(brightest, kWhiteLuma - 2);
    EXPECT_EQ(Luma(99, 99), kBlack);
    // (430, 130) lies inside the logo, whose opacity of 0.5 puts the luma halfway between black
    // and white. (470, 170) is just past its 64 pixels.
    EXPECT_NEAR(Luma(430, 130), (kBlack + kWhiteLuma) / 2, 2);
    EXPECT_EQ(Luma(470, 170), kBlack);
    const int gif = shownAt(time, kRedLuma, kBlueLuma);
    EXPECT_NEAR(Luma(630, 130), gif, 2) << i;
    EXPECT_NEAR(Luma(830, 130), shownAt(time, kGreenLuma, kRedLuma), 2) << i;
    EXPECT_NEAR(Luma(1030, 130), kGreenLuma, 2) << "the pet's idle";
    sawEach[0][gif == kRedLuma ? 0 : 1] = true;
  }
  EXPECT_TRUE(sawEach[0][0] && sawEach[0][1]) << "the GIF's frames change with their delays";

  ASSERT_TRUE(engine_->CommandPet(pet.Id.value(), "wave").Ok());
  // The wave shows on the very next tick: it is marked "interrupts", so it does not wait for the
  // idle's exit at 500 ms.
  Tick();
  EXPECT_NEAR(Luma(1030, 130), kBlueLuma, 2) << "the pet's wave";
  for (int i = 0; i < 20; ++i) Tick();  // 660 ms: the wave is over
  EXPECT_NEAR(Luma(1030, 130), kGreenLuma, 2) << "the pet's idle again";
  EXPECT_EQ(engine_->CommandPet(pet.Id.value(), "fly").Error(),
            "This pet cannot \"fly\"; it knows: wave, idle, doze.");
  EXPECT_EQ(engine_->CommandPet("99", "wave").Error(), "No Overlay 99.");
  EXPECT_EQ(engine_->CommandPet(text.Value().Id.value(), "wave").Error(),
            "Overlay 1 is not a pet (or is not on the frame).");
  EXPECT_EQ(engine_->PetReactions(pet.Id.value()), (std::map<FaceCue, std::string>{{FaceCue::Smile, "wave"}}));
  EXPECT_TRUE(engine_->PetReactions(text.Value().Id.value()).empty());
}

TEST_F(EngineOverlaysTest, APetRenderedAgainGoesOnWithWhatItWasDoing) {
  WritePet();
  const Overlay pet = AddPicture("pet.json", 0, 0, 64);
  ASSERT_TRUE(engine_->CommandPet(pet.Id.value(), "wave").Ok());
  Tick();
  EXPECT_NEAR(Luma(30, 30), kBlueLuma, 2);
  // A new opacity makes the engine render the pet again. Were its state lost with the old
  // rendering, the idle's green would be back, as barely 67 ms of the 600 ms wave have passed.
  ASSERT_TRUE(engine_->UpdateOverlay(pet.Id.value(), [](Overlay o) { o.Opacity = 0.99; return o; }, false).Ok());
  Tick();
  EXPECT_NEAR(Luma(30, 30), kBlueLuma, 2) << "still waving";
  EXPECT_EQ(engine_->PetClimbUnavailable(pet.Id.value()),
            PetClimb::Missing({"idle", "doze"}, {"wave"}, false));
  EXPECT_EQ(engine_->PetClimbUnavailable("42"), "Only a pet on the frame can live on you.");
}

TEST_F(EngineOverlaysTest, WithoutVisibleOverlaysTheBaseFrameIsWrittenAsItIs) {
  WritePng(folder_ / "logo.png", 4, 4, Solid(255, 255, 255));
  const Overlay logo = AddPicture("logo.png", 0, 0, 64);
  Tick();
  EXPECT_EQ(Luma(10, 10), kWhiteLuma);
  // Hidden, the logo stays in the list of Overlays but leaves no trace on the frame.
  ASSERT_TRUE(engine_->UpdateOverlay(logo.Id.value(), [](Overlay o) { o.Visible = false; return o; }, true).Ok());
  Tick();
  EXPECT_EQ(Luma(10, 10), kBlack);
}

TEST_F(EngineOverlaysTest, IdsCountOnFromTheLargestNumber) {
  WritePng(folder_ / "logo.png", 4, 4, Solid(255, 255, 255));
  EXPECT_EQ(AddPicture("logo.png", 0, 0, 8).Id, "1");
  Stop();
  // Written after Stop, because the shutdown saves the settings and would replace the file.
  WriteText(folder_ / "settings.json",
            R"({"version": 1, "overlays": [{"id": "1", "kind": "Image", "imagePath": ")" + Picture("logo.png") +
                R"(", "width": 8, "height": 8}, {"id": "7", "kind": "Image", "imagePath": ")" + Picture("logo.png") +
                R"(", "width": 8, "height": 8}, {"id": "x9", "kind": "Image", "imagePath": ")" + Picture("logo.png") +
                R"(", "width": 8, "height": 8}]})");
  Start();
  // Of "1", "7" and "x9" the largest number is 7, since "x9" is not a number; the next id is 8.
  EXPECT_EQ(AddPicture("logo.png", 0, 0, 8).Id, "8");
}

TEST_F(EngineOverlaysTest, MovesAndVisibilityReuseTheRenderingWhileOtherChangesRenderAgain) {
  WritePng(folder_ / "logo.png", 4, 4, Solid(255, 255, 255));
  const Overlay logo = AddPicture("logo.png", 100, 100, 64);
  // With the file gone, rendering the picture again must fail, so each edit that succeeds below
  // has reused the rendering.
  std::filesystem::remove(folder_ / "logo.png");
  const auto edit = [&](const std::function<void(Overlay&)>& change) {
    return engine_->UpdateOverlay(logo.Id.value(), [&](Overlay o) { change(o); return o; }, false);
  };
  ASSERT_TRUE(edit([](Overlay& o) { o.X = 300; o.Y = 200; }).Ok());
  ASSERT_TRUE(edit([](Overlay& o) { o.X = 301; }).Ok());  // an odd place: the planes are made again
  ASSERT_TRUE(edit([](Overlay& o) { o.Visible = false; }).Ok());
  ASSERT_TRUE(edit([](Overlay& o) { o.Visible = true; o.FollowsFace = true; }).Ok());
  Tick();
  // The logo now covers 301 to 364 across and 200 to 263 down. The check after it looks at the old
  // place, which must be black again.
  EXPECT_EQ(Luma(320, 220), kWhiteLuma);
  EXPECT_EQ(Luma(110, 110), kBlack);
  EXPECT_EQ(edit([](Overlay& o) { o.Opacity = 0.5; }).Error(),
            "Overlay 1: image not found: " + Picture("logo.png"));
  // The refused edit leaves the Overlay as it was, without the new opacity.
  EXPECT_EQ(engine_->Overlays().front().Opacity, 1.0);
  EXPECT_EQ(engine_->UpdateOverlay("5", [](Overlay o) { return o; }, false).Error(), "No Overlay 5.");
}

TEST_F(EngineOverlaysTest, TextOverlaysNeedTextAndAFontSizeUpTo1000) {
  EXPECT_EQ(engine_->AddTextOverlay("", 0, 0, 20, 1.0, "#FFFFFF", "Segoe UI").Error(), "A text Overlay needs text.");
  // Nothing, just above the limit and below zero. The limit itself is allowed, as the 1000 further
  // down shows.
  for (const float size : {0.0f, 1000.5f, -1.0f}) {
    EXPECT_EQ(engine_->AddTextOverlay("Hi", 0, 0, size, 1.0, "#FFFFFF", "Segoe UI").Error(),
              "Font size must be above 0 and at most 1000.")
        << size;
  }
  const auto large = engine_->AddTextOverlay("Hi", 0, 0, 1000, 1.0, "#FFFFFF", "Segoe UI");
  ASSERT_TRUE(large.Ok()) << *large.Error();
  const auto measured = engine_->MeasureText("Hi", "Segoe UI", 1000);
  // The box takes the measured size of the text, but at most 4096 pixels a side.
  EXPECT_EQ(large.Value().Width, std::min(measured.Value().Width, 4096));
  EXPECT_EQ(large.Value().Height, std::min(measured.Value().Height, 4096));
  EXPECT_EQ(engine_->RemoveOverlay(large.Value().Id.value()).Ok(), true);
  // The id is 1 although four adds were refused before it: a refused add uses up no number.
  EXPECT_EQ(engine_->RemoveOverlay(large.Value().Id.value()).Error(), "No Overlay 1.");
}

TEST_F(EngineOverlaysTest, OverlaysSurviveARestartByteForByte) {
  WritePng(folder_ / "logo.png", 4, 4, Solid(255, 255, 255));
  WritePet();
  ASSERT_TRUE(engine_->AddTextOverlay("Hello", 10, 20, 30, 0.75, "#80FF0000", "DejaVu Sans").Ok());
  AddPicture("logo.png", 100, 100, 32, 0.5);
  AddPicture("pet.json", 200, 100, 64);
  const std::vector<Overlay> before = engine_->Overlays();
  Stop();
  // Read between the runs, so this is what the first engine's shutdown wrote.
  const std::string saved = ReadText(folder_ / "settings.json");
  Start();
  EXPECT_EQ(engine_->Overlays(), before);
  ASSERT_TRUE(engine_->SaveSettings().Ok());
  // Loading and saving again must give the same bytes, so no field may be lost, rounded
  // differently or reordered on the way.
  EXPECT_EQ(ReadText(folder_ / "settings.json"), saved);
}

TEST_F(EngineOverlaysTest, AStoredOverlayWhosePictureIsGoneIsKeptButNotDrawn) {
  WritePng(folder_ / "logo.png", 4, 4, Solid(255, 255, 255));
  AddPicture("logo.png", 0, 0, 64);
  Stop();
  // Removed while no engine runs, so the next start meets a stored Overlay that it cannot render.
  std::filesystem::remove(folder_ / "logo.png");
  Start();
  EXPECT_TRUE(log_.Contains("Overlay 1 kept but not drawn: Overlay 1: image not found: " + Picture("logo.png")));
  ASSERT_EQ(engine_->Overlays().size(), 1u);
  Tick();
  EXPECT_EQ(Luma(10, 10), kBlack);
  ASSERT_TRUE(engine_->SaveSettings().Ok());
  // The entry is still written when saving, so the Overlay is not lost from the settings because
  // its picture is missing for one session.
  EXPECT_NE(ReadText(folder_ / "settings.json").find("logo.png"), std::string::npos);
}

TEST_F(EngineOverlaysTest, ADamagedSettingsFileIsReportedAndNeverOverwritten) {
  Stop();
  // Cut off in the middle of the list, so it cannot be parsed.
  WriteText(folder_ / "settings.json", "{\"version\": 1, \"overlays\": [");
  Start();
  EXPECT_TRUE(log_.Contains("Settings not loaded (and will not be saved this session): "));
  EXPECT_TRUE(engine_->Overlays().empty());
  WritePng(folder_ / "logo.png", 4, 4, Solid(255, 255, 255));
  AddPicture("logo.png", 0, 0, 64);
  // Reports success although nothing is written: saving is switched off for the session, which
  // does not count as an error.
  ASSERT_TRUE(engine_->SaveSettings().Ok());
  Stop();
  // Read after Stop, so the save at the shutdown is covered as well as the one asked for above.
  EXPECT_EQ(ReadText(folder_ / "settings.json"), "{\"version\": 1, \"overlays\": [");
}

}  // namespace
}  // namespace pelmorant
