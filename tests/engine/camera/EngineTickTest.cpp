/*
 * Checks what the engine's ticks do with the frames, gaps and failures of a Live Source: the
 * status, the events raised and the bytes in the Output Feed. Tests that depend on exact times use
 * SteppedEngine, where the test moves the clocks and runs each tick itself. The others use
 * DrivenEngine, where ticks run without the test's help, so they must wait for results instead of
 * reading them at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "engine/camera/EngineTestKit.h"
#include "model/frames/Nv12.h"
#include "model/time/Ticks.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

// An engine on a driven source and shifted clocks, with its events and its Output Feed.
struct DrivenEngine {
  TempFolder folder;
  ShiftedClocks clocks;
  LogLines log;
  std::shared_ptr<FakeLiveSource> source = std::make_shared<FakeLiveSource>();
  std::shared_ptr<PelmorantEngine> engine;
  std::unique_ptr<EngineEvents> events;
  std::unique_ptr<FeedView> feed;

  DrivenEngine() {
    engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback(), clocks.Services()).Engine;
    // Subscribed only after StartAsync has returned, so anything raised before that is not in the
    // list.
    events = std::make_unique<EngineEvents>(*engine);
    feed = std::make_unique<FeedView>(engine->FeedName());
  }
  // The body runs before any member is destroyed. That order matters because the log callback and
  // the event handlers hold pointers to `log` and `events`.
  ~DrivenEngine() {
    if (engine) engine->DisposeAsync().Wait();
  }

  std::int64_t UtcNow() const { return clocks.Services().UtcNow(); }

  // Sends pattern frame `seed` until the feed shows it fresh (a slow machine may let one frame
  // go stale before the tick wrote it).
  FeedView::Snapshot SendUntilShown(std::uint8_t seed,
                                    const std::function<bool(const FeedView::Snapshot&)>& shown = nullptr) {
    return feed->WaitUntil([this] { return UtcNow(); },
                           [&](const auto& s) {
                             // The feed is checked before another frame is sent, so sending stops
                             // as soon as the frame shows. `shown` replaces the seed comparison
                             // when given. At the cap the last snapshot is returned even if it
                             // does not match, so callers check it themselves.
                             if (s.Status == FrameReadStatus::Fresh && (shown ? shown(s) : s.Seed == seed)) return true;
                             source->Send(seed);
                             return false;
                           });
  }
};

TEST(EngineTickTest, ASourceThatNeverSendsIsStartingForFiveSecondsThenLostAndNothingIsWritten) {
  SteppedEngine run;
  ASSERT_TRUE(run.engine && run.feed->Open());
  run.Tick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Starting);
  // Each Tick adds one frame period of 333'333. One tick, this advance and the next tick make 5 s
  // less one period, which is still Starting; the tick after that lands on exactly 5 s and gives
  // Lost.
  run.clocks.Advance(5 * kTicksPerSecond - 3 * 333'333);
  run.Tick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Starting) << "a moment before the 5 s";
  run.Tick();
  EXPECT_EQ(run.events->Raised(),
            (Strings{"status Lost", "LiveSource: Live Source lost: it started but sent no frame within 5 s."}));
  EXPECT_EQ(run.feed->Read(run.clocks.UtcNow()).Sequence, 0u) << "a frame was written";
}

TEST(EngineTickTest, TheFirstFrameIsOkQuietlyAGapIsLostAndTheNextFrameIsBack) {
  SteppedEngine run;
  run.source->Send(1);
  run.Tick();
  EXPECT_EQ(run.events->Raised(), (Strings{"status Ok"}));

  // 600 ms here plus the 33 ms that Tick adds make a gap of about 633 ms, past the 500 ms limit.
  run.clocks.Advance(6 * kTicksPerSecond / 10);
  run.Tick();
  EXPECT_EQ(run.events->Raised(),
            (Strings{"status Ok", "status Lost",
                     "LiveSource: Live Source lost: no frame for over 500 ms (unplugged or taken by another app?)."}));
  run.source->Send(2);
  run.Tick();
  EXPECT_EQ(run.events->Raised(), (Strings{"status Ok", "status Lost",
                                           "LiveSource: Live Source lost: no frame for over 500 ms (unplugged or "
                                           "taken by another app?).",
                                           "status Ok", "LiveSource: Live Source is back."}));
  const auto shown = run.feed->Read(run.clocks.UtcNow());
  EXPECT_EQ(shown.Status, FrameReadStatus::Fresh);
  EXPECT_EQ(shown.Seed, 2);
}

TEST(EngineTickTest, AFrameIsSentAgainWithItsOwnTimeUntilANewerOneComes) {
  DrivenEngine run;
  const auto shown = run.SendUntilShown(7);
  ASSERT_EQ(shown.Seed, 7);
  // The frame sent last is written from the next tick on; then no frame arrives any more.
  const auto writtenAfter = [&](std::uint64_t sequence) {
    // Only an even sequence number above the given one counts, so the same write is never taken
    // twice.
    return run.feed->WaitUntil([&] { return run.UtcNow(); },
                               [&](const auto& s) { return s.Sequence > sequence && s.Sequence % 2 == 0; });
  };
  // SendUntilShown may have sent seed 7 several times, and the one it saw may be older than the
  // last one sent. Letting one more write pass first means that both timestamps compared below
  // belong to the last send.
  const auto first = writtenAfter(shown.Sequence);
  // One more write of the same frame, with the time it arrived, not the time of the tick.
  const auto later = writtenAfter(first.Sequence);
  EXPECT_GT(later.Sequence, first.Sequence);
  EXPECT_EQ(later.Seed, 7);
  EXPECT_EQ(later.Timestamp, first.Timestamp);
}

TEST(EngineTickTest, AFailureTextMakesTheStatusFailedWithItsMessage) {
  SteppedEngine run;
  run.source->Send(1);
  run.Tick();
  ASSERT_EQ(run.events->Raised(), (Strings{"status Ok"}));
  EXPECT_EQ(run.engine->LiveFailure(), std::nullopt);
  run.source->Fail("the camera was unplugged");
  // No tick has run since Fail, so the text must come through without one, while the status and
  // the event wait for the next tick.
  EXPECT_EQ(run.engine->LiveFailure(), "the camera was unplugged") << "readable before the next tick";
  run.source->Send(2);  // frames still arriving do not hide the failure
  run.Tick();
  EXPECT_EQ(run.events->Raised().back(), "LiveSource: Live Source failed: the camera was unplugged");
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Failed);
  EXPECT_TRUE(run.log.Contains("the camera was unplugged"));
}

TEST(EngineTickTest, MirrorFlipsTheWrittenFrame) {
  DrivenEngine run;
  run.engine->SetMirror(true);
  PatternFrames frames;
  std::vector<std::uint8_t> mirrored(kNv12FrameBytes);
  Nv12::Mirror(frames.Frame(3), mirrored);
  // The whole frame is compared, because flipping moves the pattern that the seed is read from.
  // Frame() holds the bytes of the same read that produced the snapshot, so the lambda can ignore
  // its argument.
  const auto shown = run.SendUntilShown(3, [&](const auto&) { return run.feed->Frame() == mirrored; });
  EXPECT_EQ(shown.Status, FrameReadStatus::Fresh);
  EXPECT_TRUE(run.feed->Frame() == mirrored);
}

TEST(EngineTickTest, HandlersRunOutsideTheTickLockAndMayCallBackIntoTheEngine) {
  DrivenEngine run;
  std::promise<LiveSourceStatus> seenInside;
  run.engine->LiveStatusChanged.Subscribe([&](LiveSourceStatus) {
    // From another thread too: the tick lock is free while handlers run.
    seenInside.set_value(std::async(std::launch::async, [&] { return run.engine->LiveStatus(); }).get());
  });
  run.source->Send(1);
  auto inside = seenInside.get_future();
  ASSERT_EQ(inside.wait_for(kWaitCap), std::future_status::ready);
  EXPECT_EQ(inside.get(), LiveSourceStatus::Ok);
}

TEST(EngineTickTest, AThrowingHandlerIsLoggedAndTheNextHandlerStillRuns) {
  DrivenEngine run;
  run.engine->Error.Subscribe([](const EngineMessage&) { throw std::runtime_error("handler broke"); });
  // Subscribed after the throwing handler, so its Error handler comes later in line and receives
  // the message only if the exception did not end the round.
  EngineEvents after(*run.engine);
  run.source->Fail("gone");
  EXPECT_EQ(after.WaitFor(2), (Strings{"status Failed", "LiveSource: Live Source failed: gone"}));
  EXPECT_TRUE(run.log.Contains("An engine event handler failed: std::runtime_error: handler broke"));
}

TEST(EngineTickTest, TheLivePreviewChecksItsDestinationAndIsEmptyWhileNotWanted) {
  DrivenEngine run;
  // One byte short of a 1920x1080 NV12 frame: 1920 * 1080 * 3 / 2 = 3110400.
  std::vector<std::uint8_t> tooSmall(kNv12FrameBytes - 1);
  ExpectArgumentError([&] { run.engine->ReadLivePreview(tooSmall); }, "Destination must be 3110400 bytes.",
                      "destination");
  // The filler byte makes any write visible: on false the destination must be left as it was.
  std::vector<std::uint8_t> destination(kNv12FrameBytes, 0x5A);
  EXPECT_FALSE(run.engine->ReadLivePreview(destination));
  EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](std::uint8_t b) { return b == 0x5A; }));
}

}  // namespace
}  // namespace pelmorant
