#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/camera/EngineTestKit.h"
#include "model/frames/Nv12Frame.h"
#include "model/time/Ticks.h"
#include "platform/timing/WaitableTimer.h"
#include "support/MediaFiles.h"

namespace pelmorant {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

constexpr std::uint8_t kLiveLuma = 200;
constexpr int kClipFrames = 45;

// A flat live picture: every luma byte kLiveLuma, neutral chroma.
std::vector<std::uint8_t> FlatLiveFrame() {
  std::vector<std::uint8_t> frame(kNv12FrameBytes, 128);
  std::fill_n(frame.begin(), kNv12LumaBytes, kLiveLuma);
  return frame;
}

// The luma of a crossfade of the live picture and numbered Clip frame n with weight w.
int FadeLuma(int weight, int n) { return ((256 - weight) * kLiveLuma + weight * NumberedLuma(n) + 128) >> 8; }

// An engine on a flat live picture at 30 frames a second, with a numbered Clip imported as "Wave".
struct StandInEngine {
  TempFolder folder;
  LogLines log;
  std::vector<std::uint8_t> live = FlatLiveFrame();
  ShiftedClocks clocks;
  std::shared_ptr<PelmorantEngine> engine;
  std::unique_ptr<EngineEvents> events;

  StandInEngine() {
    MakeNumberedClip(folder / "wave.mp4", kClipFrames);
    auto source = std::make_shared<PacedPatternSource>([this](std::uint64_t) { return std::span(live); });
    engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback(), clocks.Services()).Engine;
    events = std::make_unique<EngineEvents>(*engine);
    EXPECT_TRUE(engine->ImportClip(folder / "wave.mp4", "Wave").Ok());
  }
  ~StandInEngine() { engine->DisposeAsync().Wait(); }
};

// Every frame the Output Feed shows, by its luma value, read on a thread.
class FeedRecorder {
 public:
  explicit FeedRecorder(const std::string& feedName)
      : thread_([this, feedName](std::stop_token stop) {
          FeedView feed(feedName);
          WaitableTimer timer;
          std::uint64_t last = 0;
          while (!stop.stop_requested()) {
            const auto shot = feed.Read(UtcNowTicks());
            if (shot.Status != FrameReadStatus::Fresh || shot.Sequence == last) {
              timer.Wait(10'000);  // 1 ms, far below the frame period, without taking a core
              continue;
            }
            last = shot.Sequence;
            const auto& frame = feed.Frame();
            const bool flat = std::all_of(frame.begin(), frame.begin() + kNv12LumaBytes / 64,
                                          [&](std::uint8_t b) { return b == frame[0]; });
            std::lock_guard lock(mutex_);
            lumas_.push_back(flat ? frame[0] : -1);
          }
        }) {}

  std::vector<int> Lumas() {
    std::lock_guard lock(mutex_);
    return lumas_;
  }

  // Waits until a frame of luma `value` was shown after `from` frames; its index, or -1.
  int WaitFor(int value, std::size_t from = 0) {
    int found = -1;
    WaitUntil([&] {
      const auto lumas = Lumas();
      for (std::size_t i = from; i < lumas.size(); ++i) {
        if (lumas[i] == value) found = static_cast<int>(i);
      }
      return found >= 0;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::vector<int> lumas_;
  std::jthread thread_;
};

TEST(EngineStandInTest, SwitchingToTheClipAndBackFadesOverSixteenTicksWithItsWeights) {
  StandInEngine run;
  FeedRecorder feed(run.engine->FeedName());
  ASSERT_GE(feed.WaitFor(kLiveLuma), 0);
  ASSERT_TRUE(run.engine->SelectClip("wave").Ok());
  EXPECT_EQ(run.engine->SelectedClip()->Name, "Wave");

  run.engine->SetLivePreviewWanted(true);
  ASSERT_TRUE(run.engine->RequestStandIn().Ok());
  EXPECT_EQ(run.events->WaitForStates(2), (Strings{"state SwitchingToStandIn", "state StandIn"}));
  // Clip frame 15 alone ends the fade; it also shows again every loop (it is the last frame kept
  // in memory), so a loaded machine that decodes later frames too late still shows it.
  const int onClip = feed.WaitFor(NumberedLuma(15));
  ASSERT_GE(onClip, 0);
  // Meanwhile the main window can still show the live picture.
  std::vector<std::uint8_t> preview(kNv12FrameBytes);
  EXPECT_TRUE(run.engine->ReadLivePreview(preview));
  EXPECT_TRUE(preview == run.live);
  ASSERT_TRUE(run.engine->RequestLive().Ok());
  EXPECT_EQ(run.events->WaitForStates(4),
            (Strings{"state SwitchingToStandIn", "state StandIn", "state SwitchingToLive", "state Live"}));
  ASSERT_GE(feed.WaitFor(kLiveLuma, onClip), 0);
  EXPECT_FALSE(run.engine->ReadLivePreview(preview)) << "the live picture is kept only while a Clip is on screen";

  const std::vector<int> lumas = feed.Lumas();
  ASSERT_TRUE(std::find(lumas.begin(), lumas.end(), -1) == lumas.end()) << "a frame was not one flat picture";
  // Fade tick k (1 to 16) shows Clip frame k - 1 at weight 16k; the Clip then plays on. A tick
  // without a fresh live frame (a loaded machine can starve the source for half a second) rightly
  // shows the Clip frame alone, so then that frame counts as its fade tick.
  const auto events = run.events->WaitFor(0);
  const bool liveLost = std::find(events.begin(), events.end(), "status Lost") != events.end();
  const auto firstFade = std::find_if(lumas.begin(), lumas.end(), [](int l) { return l != kLiveLuma; });
  std::vector<std::vector<int>> expected;
  for (int k = 1; k <= 15; ++k) {
    expected.push_back({FadeLuma(16 * k, k - 1)});
    if (liveLost) expected.back().push_back(NumberedLuma(k - 1));
  }
  // The Clip loops on; a frame decoded too late is skipped.
  for (int n = 15; n < 10 * kClipFrames; ++n) expected.push_back({NumberedLuma(n % kClipFrames)});
  std::size_t matched = 0, fadeFramesSeen = 0;
  for (auto it = firstFade; it != lumas.begin() + onClip + 1; ++it) {
    // A frame may show twice: a Clip frame not decoded in time is replaced by the one before.
    const auto at = std::find_if(expected.begin() + (matched > 0 ? matched - 1 : 0), expected.end(),
                                 [&](const std::vector<int>& shown) { return std::ranges::count(shown, *it) > 0; });
    ASSERT_NE(at, expected.end()) << "luma " << *it << " is not the next frame of the fade or the Clip"
                                  << (liveLost ? " (the live source was lost meanwhile)" : "");
    matched = static_cast<std::size_t>(at - expected.begin()) + 1;
    fadeFramesSeen += matched <= 15;
  }
  // The way back blends later Clip frames with falling weights, then shows the live picture.
  for (auto it = lumas.begin() + onClip + 1; it != lumas.end() && *it != kLiveLuma; ++it) {
    bool known = false;
    for (int n = 0; n < kClipFrames && !known; ++n) known = *it == NumberedLuma(n);
    for (int k = 1; k <= 15 && !known; ++k) {
      for (int n = 0; n < kClipFrames && !known; ++n) known = *it == FadeLuma(16 * k, n);
    }
    EXPECT_TRUE(known) << "luma " << *it << " on the way back";
  }
  std::printf("fade to the Clip: %zu of its 15 blended frames seen%s\n", fadeFramesSeen,
              liveLost ? " (the live source was lost meanwhile)" : "");
}

TEST(EngineStandInTest, RefusalsOfTheSwitchAndOfTheClipOperations) {
  StandInEngine run;
  EXPECT_EQ(run.engine->RequestStandIn().Error(), "No Clip is selected (use select <name>).");
  EXPECT_TRUE(run.engine->RequestLive().Ok()) << "already Live";
  EXPECT_EQ(run.engine->SelectClip("nope").Error(), "No Clip \"nope\".");
  EXPECT_EQ(run.engine->DeleteClip("nope").Error(), "No Clip \"nope\".");

  MakeNumberedClip(run.folder / "other.mp4", 30);
  ASSERT_TRUE(run.engine->ImportClip(run.folder / "other.mp4", std::nullopt).Ok());
  std::filesystem::copy_file(run.folder / "wave.mp4", run.folder / "WAVE.mp4");
  EXPECT_EQ(run.engine->ImportClip(run.folder / "WAVE.mp4", std::nullopt).Error(),
            "There is already a Clip called \"Wave\".");
  MakeNumberedClip(run.folder / "short.mp4", 29);
  EXPECT_EQ(run.engine->ImportClip(run.folder / "short.mp4", std::nullopt).Error(),
            "Not imported: The Clip is too short: 29 frames, and a Clip needs at least 30 (1 s).");

  ASSERT_TRUE(run.engine->SelectClip("Wave").Ok());
  ASSERT_TRUE(run.engine->RequestStandIn().Ok());
  EXPECT_TRUE(run.engine->RequestStandIn().Ok()) << "already on the way";
  EXPECT_EQ(run.engine->SelectClip("other").Error(), "Switch to Live before selecting another Clip.");
  EXPECT_EQ(run.engine->DeleteClip("Wave").Error(), "That Clip is on screen; switch to Live first.");
  EXPECT_TRUE(run.engine->DeleteClip("other").Ok());
  EXPECT_EQ(run.engine->Clips().size(), 1u);
}

TEST(EngineStandInTest, TheLiveSourceLostOnTheClipKeepsTheClipAndRefusesLive) {
  TempFolder folder;
  LogLines log;
  MakeNumberedClip(folder / "wave.mp4", kClipFrames);
  auto source = std::make_shared<PacedPatternSource>();
  auto engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback()).Engine;
  EngineEvents events(*engine);
  ASSERT_TRUE(engine->ImportClip(folder / "wave.mp4", "Wave").Ok());
  ASSERT_TRUE(engine->SelectClip("Wave").Ok());
  ASSERT_TRUE(WaitUntil([&] { return engine->LiveStatus() == LiveSourceStatus::Ok; }));
  ASSERT_TRUE(engine->RequestStandIn().Ok());
  ASSERT_TRUE(events.WaitForEvent("state StandIn"));

  source->DisposeAsync();  // the camera stops sending
  ASSERT_TRUE(events.WaitForEvent(
      "LiveSource: Live Source lost: no frame for over 500 ms (unplugged or taken by another app?)."));
  EXPECT_EQ(engine->RequestLive().Error(), "The Live Source is unavailable (Lost); staying on the Clip.");
  FeedView feed(engine->FeedName());
  const std::int64_t readAt = UtcNowTicks();
  const auto shown = feed.WaitUntil(UtcNowTicks, [&](const auto& s) {
    return s.Status == FrameReadStatus::Fresh && s.Timestamp > readAt && s.Sequence % 2 == 0;
  });
  EXPECT_GT(shown.Timestamp, readAt) << "the Clip is no longer written";
  EXPECT_GE(NumberOf(feed.Frame()), 0);
  EXPECT_EQ(engine->State(), SwitchState::StandIn);
  engine->DisposeAsync().Wait();
}

TEST(EngineStandInTest, TheSwitchAdvancesTickByTickAndRefusesLiveWhileTheSourceIsLost) {
  TempFolder folder;
  LogLines log;
  ManualClocks clocks;
  MakeNumberedClip(folder / "wave.mp4", kClipFrames);
  auto source = std::make_shared<FakeLiveSource>();
  auto engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback(), clocks.Services()).Engine;
  EngineEvents events(*engine);
  ASSERT_TRUE(engine->ImportClip(folder / "wave.mp4", "Wave").Ok());
  ASSERT_TRUE(engine->SelectClip("Wave").Ok());
  const auto tick = [&] {
    clocks.Advance(333'333);
    engine->RunTick();
  };
  source->Send(1);
  tick();
  ASSERT_TRUE(engine->RequestStandIn().Ok());
  EXPECT_EQ(engine->State(), SwitchState::SwitchingToStandIn) << "the switch answers at once";
  // The fade takes 16 ticks; the Clip's first frames are decoded at its selection.
  for (std::uint64_t k = 2; k <= 16; ++k) {
    source->Send(k);
    tick();
  }
  EXPECT_EQ(engine->State(), SwitchState::SwitchingToStandIn);
  source->Send(17);
  tick();
  EXPECT_EQ(events.Raised(), (Strings{"status Ok", "state SwitchingToStandIn", "state StandIn"}));
  clocks.Advance(6 * kTicksPerSecond / 10);
  tick();
  EXPECT_EQ(engine->RequestLive().Error(), "The Live Source is unavailable (Lost); staying on the Clip.");
  EXPECT_EQ(engine->State(), SwitchState::StandIn);
  engine->DisposeAsync().Wait();
}

TEST(EngineStandInTest, TheSelectedClipIsStoredAndSelectedAgainAtTheNextStart) {
  TempFolder folder;
  LogLines log;
  MakeNumberedClip(folder / "wave.mp4", kClipFrames);
  std::string id;
  {
    auto engine =
        PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<FakeLiveSource>(), log.Callback()).Engine;
    ASSERT_TRUE(engine->ImportClip(folder / "wave.mp4", "Wave").Ok());
    const auto selected = engine->SelectClip("Wave");
    ASSERT_TRUE(selected.Ok());
    id = selected.Value().Id;
    engine->DisposeAsync().Wait();
  }
  auto engine =
      PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<FakeLiveSource>(), log.Callback()).Engine;
  ASSERT_TRUE(engine->SelectedClip().has_value());
  EXPECT_EQ(engine->SelectedClip()->Id, id);
  const auto still = engine->SelectedClipFirstFrame();
  ASSERT_TRUE(still.has_value());
  EXPECT_EQ(NumberOf(*still), 0);
  engine->DisposeAsync().Wait();
}

TEST(EngineStandInTest, AStoredClipThatIsGoneIsLoggedAndTheStartGoesOn) {
  TempFolder folder;
  LogLines log;
  {
    std::ofstream settings(folder / "settings.json");
    settings << "{\"version\": 1, \"selectedClipId\": \"0123456789ab\", \"overlays\": []}";
  }
  auto engine =
      PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<FakeLiveSource>(), log.Callback()).Engine;
  ASSERT_NE(engine, nullptr);
  EXPECT_FALSE(engine->SelectedClip().has_value());
  EXPECT_TRUE(log.Contains("The previously selected Clip could not be selected again: No Clip \"0123456789ab\"."));
  engine->DisposeAsync().Wait();
}

}  // namespace
}  // namespace pelmorant
