/*
 * Runs EngineAdapter over a stepped or a real engine and checks what it adds for the app: sizes
 * fitted to a quarter frame, overlays from text, pictures and starter pets, the list of live
 * sources, and a change of source while frames flow. The harness gives the adapter fake cameras
 * and folders below a temporary one. Overlay tests look at the returned Overlay and at the
 * engine's own list, so an add that fails must leave no trace there. Asynchronous adapter calls
 * are finished with SyncWait.
 */
#include "Pelmorant.App/shell/EngineAdapter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/background/BackgroundEffect.h"
#include "engine/background/BackgroundLiveSource.h"
#include "engine/camera/EngineTestKit.h"
#include "engine/camera/PetFiles.h"
#include "engine/live/CameraLiveSource.h"
#include "engine/live/FakeCamera.h"
#include "engine/live/SyntheticLiveSource.h"
#include "model/core/ThreadPool.h"
#include "model/framing/CameraFraming.h"
#include "model/time/Clocks.h"
#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/IsolatedFontSettings.h"
#include "support/StillWriter.h"
#include "support/WebpWriter.h"

namespace pelmorant {
namespace {

using testing::IsolatedFontSettings;
using testing::SteppedEngine;
using testing::TempFolder;
using testing::WriteText;

// The engine host over `engine`, with a background effect that is never turned on and the
// cameras given.
struct EngineAdapterHarness {
  EngineAdapterHarness(std::shared_ptr<PelmorantEngine> engine, const std::filesystem::path& folder,
                       std::vector<test::FakeCamera> cameras = {}, bool testRun = false,
                       std::optional<std::filesystem::path> testClip = std::nullopt)
      : devices(std::make_shared<test::FakeCameraDevices>(std::move(cameras))),
        adapter({.Engine = std::move(engine),
                 .TestRun = testRun,
                 .TestClip = std::move(testClip),
                 .DataFolder = folder / "data",
                 .ProgramFolder = folder / "program",
                 .Background = BackgroundEffect::Create(
                     nullptr, [](const std::string&) {}, pool),
                 .Framing = std::make_shared<CameraFraming>(),
                 .Cameras = devices,
                 .Pool = pool,
                 .AppLog = [](const std::string&) {}}) {}

  // The order of these members matters: the adapter is built from the pool and the devices, so it
  // comes last and is destroyed first.
  std::shared_ptr<ThreadPool> pool = std::make_shared<ThreadPool>(2, "Adapter test pool");
  std::shared_ptr<test::FakeCameraDevices> devices;
  EngineAdapter adapter;
};

// Sets the name alone, because the tests here tell cameras apart by name; the other fields keep
// their defaults.
test::FakeCamera EngineAdapterCamera(std::string name) {
  test::FakeCamera camera;
  camera.Name = std::move(name);
  return camera;
}

TEST(EngineAdapterTest, FitQuarterFrameShrinksToTheQuarterFrameAndNeverEnlarges) {
  struct Case {
    std::int32_t Width, Height, FitWidth, FitHeight;
  };
  // The limit is 960 by 540, and one factor serves both sides: the smaller of 960 / width and 540
  // / height, but at most 1. For 4000 by 2000 these are 0.24 and 0.27, so 0.24 gives 960 by 480.
  // For 4000 by 1 the height would come to 0.24, and it is kept at 1 so that no side vanishes.
  const std::vector<Case> cases = {
      {3840, 2160, 960, 540}, {500, 400, 500, 400}, {4000, 1, 960, 1},
      {1, 4000, 1, 540},      {960, 540, 960, 540}, {4000, 2000, 960, 480},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EngineAdapter::FitQuarterFrame(c.Width, c.Height), std::make_pair(c.FitWidth, c.FitHeight))
        << c.Width << "x" << c.Height;
  }
}

class EngineAdapterOverlaysTest : public ::testing::Test {
 protected:
  // Declared first, so the font settings are in place before the engine is made and last until
  // after it is gone.
  IsolatedFontSettings fonts_;
  SteppedEngine stepped_;
  // Shares the stepped engine and its folder, so overlays added through the adapter can be read
  // back from stepped_.engine.
  EngineAdapterHarness host_{stepped_.engine, stepped_.folder.Path()};
};

TEST_F(EngineAdapterOverlaysTest, TextOverlaysAreWhiteOpaqueAndInTheProgramsFont) {
  const Result<Overlay> text = host_.adapter.AddTextOverlay("Hello", 100, 120, 48);
  ASSERT_TRUE(text.Ok()) << *text.Error();
  EXPECT_EQ(text.Value().Text, "Hello");
  EXPECT_EQ(text.Value().FontFamily, "Segoe UI");
  EXPECT_EQ(text.Value().Color, "#FFFFFF");
  EXPECT_EQ(text.Value().Opacity, 1.0);
  EXPECT_EQ(std::make_pair(text.Value().X, text.Value().Y), std::make_pair(100, 120));
}

TEST_F(EngineAdapterOverlaysTest, PicturesOfEachFormatReachTheEngineAtTheirFittedSize) {
  const std::filesystem::path& folder = stepped_.folder.Path();
  const auto solid = [](int width, int height) {
    // The cast makes the whole product a size_t; four bytes are needed for each pixel.
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 200);
  };
  testing::WritePng(folder / "wide.png", 3840, 2160, solid(3840, 2160));
  testing::WriteJpeg(folder / "small.jpg", 500, 400, 10, 20, 30);
  // A GIF frame holds one colour index for each pixel, so 4000 bytes fill the 4000 by 1 line with
  // colour 1.
  testing::WriteGif(folder / "line.gif", 4000, 1, testing::kGifTestColours,
                    {testing::GifTestFrame{0, 0, 4000, 1, std::vector<std::uint8_t>(4000, 1), 10}});
  testing::WriteAnimatedWebp(folder / "tall.webp", 1, 4000, {solid(1, 4000)}, {100});
  // The two thin pictures try the limits of fitting in each direction: the long side shrinks to
  // 960 or 540 while the other stays 1.
  const struct {
    std::string File;
    std::int32_t Width, Height;
  } cases[] = {{"wide.png", 960, 540}, {"small.jpg", 500, 400}, {"line.gif", 960, 1}, {"tall.webp", 1, 540}};
  for (const auto& c : cases) {
    const Result<Overlay> added = SyncWait(host_.adapter.AddImageOverlayAsync(folder / c.File, 30, 40));
    ASSERT_TRUE(added.Ok()) << c.File << ": " << *added.Error();
    // A picture is used from where it lies, unlike a starter pet, which is copied into the data
    // folder first.
    EXPECT_EQ(added.Value().ImagePath, (folder / c.File).string());
    EXPECT_EQ(std::make_pair(added.Value().Width, added.Value().Height), std::make_pair(c.Width, c.Height)) << c.File;
    EXPECT_EQ(added.Value().Opacity, 1.0);
  }
  EXPECT_EQ(stepped_.engine->Overlays().size(), 4u);
}

TEST_F(EngineAdapterOverlaysTest, AFileThatIsNoReadablePictureFailsNamingIt) {
  const std::filesystem::path& folder = stepped_.folder.Path();
  testing::WritePng(folder / "whole.png", 64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 9));
  const std::string whole = testing::ReadText(folder / "whole.png");
  // Twenty bytes are the 8-byte PNG signature, the first chunk's length and type (4 bytes each)
  // and the 4-byte width. The file still begins like a PNG, but it ends inside its header, before
  // the height.
  WriteText(folder / "cut.png", whole.substr(0, 20));
  // The truncated picture's message is the decoder's; the missing file's is the system's.
  const struct { std::string File, Message; } cases[] = {{"cut.png", ""}, {"missing.png", "No such file or directory"}};
  for (const auto& c : cases) {
    const Result<Overlay> added = SyncWait(host_.adapter.AddImageOverlayAsync(folder / c.File, 0, 0));
    ASSERT_FALSE(added.Ok()) << c.File;
    const std::string lead = "\"" + c.File + "\" could not be opened as an image: ";
    EXPECT_TRUE(added.Error()->starts_with(lead + c.Message)) << *added.Error();
    // Something must follow the lead, so a decoder message that went missing would fail here even
    // though its wording is not checked.
    EXPECT_GT(added.Error()->size(), lead.size()) << *added.Error();
  }
  // Neither failure may leave a half-made overlay in the engine.
  EXPECT_TRUE(stepped_.engine->Overlays().empty());
}

TEST_F(EngineAdapterOverlaysTest, AStarterPetIsInstalledIntoPetsAndSizedFromItsManifest) {
  // Kept outside the data folder, so that the checks below can tell the installed copy from the
  // starter itself.
  const std::filesystem::path starters = stepped_.folder / "starters";
  std::filesystem::create_directories(starters / "cat");
  testing::WriteGifOf(starters / "cat" / "idle.gif", {3}, 2, 10);
  // The size to fit is the manifest's 4000 by 2000, which at a factor of 0.24 becomes the 960 by
  // 480 expected below.
  WriteText(starters / "cat" / "pet.json", R"({"name": "Cat", "width": 4000, "height": 2000,
    "idle": {"name": "idle", "file": "idle.gif", "durationMs": 200}, "idleExitsMs": [0], "actions": []})");

  const Result<Overlay> pet = SyncWait(host_.adapter.AddStarterPetAsync("cat", 100, 100, starters));
  ASSERT_TRUE(pet.Ok()) << *pet.Error();
  const std::filesystem::path installed = stepped_.folder / "data" / "Pets" / "cat";
  // The overlay points at the manifest in the data folder, so the pet no longer depends on the
  // starters folder.
  EXPECT_EQ(pet.Value().ImagePath, (installed / "pet.json").string());
  EXPECT_TRUE(std::filesystem::exists(installed / "idle.gif"));
  EXPECT_EQ(std::make_pair(pet.Value().Width, pet.Value().Height), std::make_pair(960, 480));

  // The folder "dog" does not exist, but ".." does as a path, so finding a folder is not enough:
  // both names must get the same answer.
  for (const std::string name : {"dog", ".."}) {
    const Result<Overlay> unknown = SyncWait(host_.adapter.AddStarterPetAsync(name, 0, 0, starters));
    EXPECT_EQ(unknown.Error(), "There is no starter pet called \"" + name + "\".");
  }
  // Without a starters folder the one beside the program is used, which has none here.
  EXPECT_EQ(SyncWait(host_.adapter.AddStarterPetAsync("cat", 0, 0, std::nullopt)).Error(),
            "There is no starter pet called \"cat\".");
  // Just the first cat was added; the three refused names left nothing behind.
  EXPECT_EQ(stepped_.engine->Overlays().size(), 1u);
}

TEST_F(EngineAdapterOverlaysTest, ATestRunListsOnlyItsStandInSource) {
  // This harness and the next reuse the fixture's engine but have their own adapter. Each is given
  // a camera, which a test run must leave out of its list.
  EngineAdapterHarness clipRun(stepped_.engine, stepped_.folder.Path(), {EngineAdapterCamera("USB Camera")}, true,
                               stepped_.folder / "clip.mp4");
  EXPECT_EQ(SyncWait(clipRun.adapter.ListLiveSourcesAsync()), std::vector<std::string>{"Test clip"});
  // No clip is passed here, so the test pattern takes the clip's place as the single source.
  EngineAdapterHarness patternRun(stepped_.engine, stepped_.folder.Path(), {EngineAdapterCamera("USB Camera")}, true);
  EXPECT_EQ(SyncWait(patternRun.adapter.ListLiveSourcesAsync()), std::vector<std::string>{"Synthetic test pattern"});
}

TEST_F(EngineAdapterOverlaysTest, CamerasAreListedWithoutOurOwnAndDuplicatesVirtualOnesLast) {
  // Of the five devices, "Pelmorant" is our own and is dropped, as is the second "USB Camera". The
  // virtual camera comes first here but has to end up last, while the other two keep their order.
  EngineAdapterHarness host(
      stepped_.engine, stepped_.folder.Path(),
      {EngineAdapterCamera("OBS Virtual Camera"), EngineAdapterCamera("Pelmorant"), EngineAdapterCamera("USB Camera"),
       EngineAdapterCamera("USB Camera"), EngineAdapterCamera("Integrated Camera")});
  EXPECT_EQ(SyncWait(host.adapter.ListLiveSourcesAsync()),
            (std::vector<std::string>{"USB Camera", "Integrated Camera", "OBS Virtual Camera"}));
}

TEST_F(EngineAdapterOverlaysTest, TheDefaultCameraOpensTheSystemsDefaultNotADeviceOfThatName) {
  // The first device is the default one. The second bears the very text that stands for the
  // default, so looking that text up as a device name would open the wrong camera.
  EngineAdapterHarness host(stepped_.engine, stepped_.folder.Path(),
                            {EngineAdapterCamera("Webcam"), EngineAdapterCamera("(default camera)")});
  // The placeholder text and an empty name both ask for the default camera.
  for (const std::string name : {"(default camera)", ""}) {
    const std::shared_ptr<ILiveSource> camera = host.adapter.Camera(name);
    ASSERT_TRUE(camera->StartAsync([](const Nv12View&) {}, [](const std::string&) {}).Ok());
    EXPECT_EQ(camera->Name(), "Webcam");
    camera->DisposeAsync();
  }
  // Records what was opened in both rounds, so the result does not rest on the name the source
  // reports for itself.
  EXPECT_EQ(host.devices->Opened, (std::vector<std::string>{"Webcam", "Webcam"}));
}

// Uses a running engine in place of the stepped one, because the test is about frames that keep
// arriving on the feed across the change.
TEST(EngineAdapterLiveSourceTest, ChangingTheLiveSourceOnTheRunningEngineKeepsFramesComing) {
  TempFolder folder;
  testing::LogLines log;
  const std::shared_ptr<PelmorantEngine> engine =
      PelmorantEngine::StartAsync(testing::TestOptions(folder), std::make_shared<SyntheticLiveSource>(), log.Callback())
          .Engine;
  ASSERT_NE(engine, nullptr);
  // Holding the old source keeps its memory in use, so the new source cannot get the same address
  // and the comparison of pointers below means something.
  const std::shared_ptr<ILiveSource> first = engine->LiveSource();
  EngineAdapterHarness host(engine, folder.Path(), {}, true);

  ASSERT_TRUE(SyncWait(host.adapter.ChangeLiveSourceAsync("Synthetic test pattern")).Ok());

  // The adapter puts the chosen source inside a background wrapper even though the effect is off,
  // so the test has to unwrap it to see the source itself.
  const auto wrapper = std::dynamic_pointer_cast<BackgroundLiveSource>(engine->LiveSource());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<SyntheticLiveSource>(wrapper->Wrapped()), nullptr);
  // The old source was synthetic too, so the type alone would not show that a change took place.
  EXPECT_NE(wrapper->Wrapped(), first);
  testing::FeedView feed(engine->FeedName());
  ASSERT_TRUE(feed.Open());
  EXPECT_TRUE(testing::WaitUntil([&] { return engine->LiveStatus() == LiveSourceStatus::Ok; }));
  // Read once the status is Ok, then more than three further frames are required: from 10 the
  // sequence has to reach at least 14. Frames published before this reading do not count.
  const std::uint64_t before = feed.Read(UtcNowTicks()).Sequence;
  EXPECT_GT(feed.WaitUntil(UtcNowTicks, [&](const auto& s) { return s.Sequence > before + 3; }).Sequence, before + 3);
  // This test started the engine itself, so it also stops it, and waits, while the log and the
  // folder the engine uses still exist.
  engine->DisposeAsync().Wait();
}

}  // namespace
}  // namespace pelmorant
