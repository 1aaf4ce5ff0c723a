/*
 * Checks what the engine does when its Live Source is lost, fails to open or is changed by the
 * user. Most tests drive a SteppedEngine by hand: they send frames from a fake source, move the
 * clock, tick, and call RunRecovery themselves where a running engine would do so on its own. The
 * fakes count starts and disposals, which shows who releases a source and when. The last two tests
 * let the engine run by itself with a paced source and watch the Output Feed.
 */
#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

#include "engine/camera/EngineTestKit.h"
#include "model/time/Ticks.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

// The replacements a lost source makes, in turn: each opens or fails to open as scripted, and
// makes the next replacement when it is lost in turn. Once the script is used up, no more.
class ReplacementScript {
 public:
  // "" opens; any other text is the failure to open.
  explicit ReplacementScript(std::deque<std::string> outcomes) : outcomes_(std::move(outcomes)) {}

  // The source keeps a pointer to this script, so the script must still exist whenever the
  // recovery asks that source for a replacement.
  void MakeReplaceable(FakeLiveSource& source) {
    source.ReplaceWith([this]() -> std::shared_ptr<ILiveSource> { return Next(); });
  }

  std::vector<std::shared_ptr<FakeLiveSource>> Made() {
    // Returns a copy made under the lock, so a test can index it freely while more replacements
    // are being made.
    std::lock_guard lock(mutex_);
    return made_;
  }

 private:
  std::shared_ptr<FakeLiveSource> Next() {
    std::string outcome;
    {
      std::lock_guard lock(mutex_);
      // Null tells the engine that there is no replacement, and nothing is added to made_.
      if (outcomes_.empty()) return nullptr;
      outcome = outcomes_.front();
      outcomes_.pop_front();
    }
    auto source = std::make_shared<FakeLiveSource>();
    // A scripted failure comes when the source is started, not when it is made, so failed
    // replacements are in Made() too.
    if (!outcome.empty()) source->FailStartWith(outcome);
    // Each replacement draws on the same script when it is lost in turn. With {"unplugged", ""}
    // the first one fails to open and its own replacement opens.
    MakeReplaceable(*source);
    std::lock_guard lock(mutex_);
    made_.push_back(source);
    return source;
  }

  std::mutex mutex_;
  std::deque<std::string> outcomes_;
  std::vector<std::shared_ptr<FakeLiveSource>> made_;
};

// Ticks until the engine has shown a frame and reports Ok, then stops the frames for 0.6 s.
void RunThenLose(SteppedEngine& run, FakeLiveSource& source) {
  source.Send(1);
  run.Tick();
  ASSERT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Ok);
  // 6'000'000 ticks of 100 ns are 0.6 s, just over the 500 ms without a frame after which a source
  // counts as lost.
  run.clocks.Advance(6'000'000);
  run.Tick();
  ASSERT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Lost);
}

std::size_t CountLines(LogLines& log, const std::string& text) {
  const Strings lines = log.Lines();
  // Counts lines equal to the whole text, so a line that merely contains it is left out.
  return std::size_t(std::count(lines.begin(), lines.end(), text));
}

TEST(EngineLiveSourceTest, ALostSourceIsReplacedByTheRecoveryAndThePictureComesBack) {
  SteppedEngine run;
  ReplacementScript script({""});
  script.MakeReplaceable(*run.source);
  RunThenLose(run, *run.source);

  run.engine->RunRecovery();
  ASSERT_EQ(script.Made().size(), 1u);
  const auto replacement = script.Made()[0];
  // One call is enough: when RunRecovery returns, the replacement is current and the old source is
  // released.
  EXPECT_EQ(run.engine->LiveSource(), replacement);
  EXPECT_EQ(run.source->Disposals(), 1) << "the lost source was not released";
  EXPECT_TRUE(run.log.Contains("Live Source Fake source reopened."));

  // Opening the replacement brings the status to Starting; its first frame is what brings Ok, as
  // the list of events below shows.
  replacement->Send(2);
  run.Tick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Ok);
  EXPECT_EQ(run.feed->Read(run.clocks.UtcNow()).Seed, 2);
  EXPECT_EQ(run.events->Raised(),
            (Strings{"status Ok", "status Lost",
                     "LiveSource: Live Source lost: no frame for over 500 ms (unplugged or taken by another app?).",
                     "status Starting", "status Ok"}));
}

TEST(EngineLiveSourceTest, AReplacementThatKeepsFailingIsRetriedAndLoggedOnceAMinutePerText) {
  SteppedEngine run;
  ReplacementScript script({"unplugged", "unplugged", "unplugged", ""});
  script.MakeReplaceable(*run.source);
  RunThenLose(run, *run.source);
  const std::string failed =
      "Reopening the Live Source failed (retrying every 2 s): Could not open the Live Source: 0x80004005 unplugged";

  run.engine->RunRecovery();
  run.Tick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Failed);
  // The second try comes 2 s after the first, well inside the minute, so it fails with the same
  // text and adds no line.
  run.clocks.Advance(2 * kTicksPerSecond);
  run.engine->RunRecovery();
  EXPECT_EQ(script.Made().size(), 2u) << "the failed replacement was not replaced in turn";
  EXPECT_EQ(CountLines(run.log, failed), 1u) << "a repeated failure is logged once a minute";

  // Now 62 s have passed since the text was first logged, so the third failure is logged again.
  run.clocks.Advance(kTicksPerMinute);
  run.engine->RunRecovery();
  EXPECT_EQ(CountLines(run.log, failed), 2u);

  // The clock has not moved since the last try, and still the fourth replacement is made:
  // RunRecovery does not itself wait out the 2 s.
  run.engine->RunRecovery();
  ASSERT_EQ(script.Made().size(), 4u);
  EXPECT_EQ(run.engine->LiveSource(), script.Made()[3]);
  EXPECT_TRUE(run.log.Contains("Live Source Fake source reopened."));
  script.Made()[3]->Send(3);
  run.Tick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Ok);
  const auto made = script.Made();
  // The engine releases each replacement that failed to open once the next takes its place; the
  // fourth is the one in use.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(made[i]->Disposals(), 1) << "failed replacement " << i << " was kept";
}

TEST(EngineLiveSourceTest, ASourceWithoutAReplacementStaysLostAndTheRecoveryLogsNothing) {
  SteppedEngine run;
  RunThenLose(run, *run.source);
  for (int i = 0; i < 3; ++i) {
    run.clocks.Advance(2 * kTicksPerSecond);
    run.engine->RunRecovery();
    run.Tick();
  }
  EXPECT_EQ(run.engine->LiveSource(), run.source);
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Lost);
  // With nothing to take its place, the lost source is kept and not released, however often the
  // recovery runs.
  EXPECT_EQ(run.source->Disposals(), 0);
  // The streamed text is evaluated when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(run.log.Lines().empty()) << run.log.Lines().front();
}

TEST(EngineLiveSourceTest, AWorkingSourceIsNotReplaced) {
  SteppedEngine run;
  ReplacementScript script({""});
  script.MakeReplaceable(*run.source);
  run.source->Send(1);
  run.Tick();
  run.engine->RunRecovery();
  // Nothing was made at all: while frames arrive, the recovery does not even ask the source for a
  // replacement.
  EXPECT_TRUE(script.Made().empty());
  EXPECT_EQ(run.engine->LiveSource(), run.source);
}

TEST(EngineLiveSourceTest, FramesOfTheOldSourceNeverReachTheFeedAfterAChange) {
  SteppedEngine run;
  // Makes the fake go on delivering after its release, like a camera with a frame still under way.
  run.source->KeepSendingAfterRelease();
  run.source->Send(1);
  run.Tick();
  auto next = std::make_shared<FakeLiveSource>("Next source");
  ASSERT_TRUE(run.engine->ChangeLiveSourceAsync(next).Ok());
  EXPECT_EQ(run.engine->LiveSource(), next);
  EXPECT_EQ(run.source->Disposals(), 1);
  EXPECT_TRUE(run.log.Contains("Changing the Live Source from Fake source to Next source."));

  // The number goes up with each frame written to the Output Feed, so finding it unchanged after
  // the tick proves that nothing was written.
  const std::uint64_t before = run.feed->Read(run.clocks.UtcNow()).Sequence;
  run.source->Send(7);  // still on its way after its release
  run.Tick();
  EXPECT_EQ(run.feed->Read(run.clocks.UtcNow()).Sequence, before) << "a frame of the old source was written";
  // The late frame must not pass for the new source's first one either, or the status would
  // already be Ok.
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Starting);

  next->Send(9);
  run.Tick();
  EXPECT_EQ(run.feed->Read(run.clocks.UtcNow()).Seed, 9);
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Ok);
}

TEST(EngineLiveSourceTest, ANewSourceThatFailsToOpenStaysCurrentAndTheRecoveryReplacesIt) {
  SteppedEngine run;
  auto next = std::make_shared<FakeLiveSource>("Next source");
  next->FailStartWith("busy");
  ReplacementScript script({""});
  script.MakeReplaceable(*next);
  EXPECT_EQ(run.engine->ChangeLiveSourceAsync(next).Error(), "Could not open the Live Source: 0x80004005 busy");
  // The change reports its error but is not undone: the source that failed stays current, which is
  // what lets the recovery ask it for a replacement.
  EXPECT_EQ(run.engine->LiveSource(), next);
  run.Tick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Failed);
  run.engine->RunRecovery();
  ASSERT_EQ(script.Made().size(), 1u);
  EXPECT_EQ(run.engine->LiveSource(), script.Made()[0]);
}

TEST(EngineLiveSourceTest, AChangeWhoseSourceSendsNothingIsStartingUntilFiveSecondsAfterItsStart) {
  SteppedEngine run;
  run.source->Send(1);
  run.Tick();
  ASSERT_TRUE(run.engine->ChangeLiveSourceAsync(std::make_shared<FakeLiveSource>()).Ok());
  // 4.9 s after the start, still Starting. The 500 ms limit does not apply before the first frame
  // of a source; the longer limit of 5 s does.
  run.clocks.Advance(49'000'000);
  run.engine->RunTick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Starting);
  // Brings the time to exactly 5.0 s, where the source already counts as lost.
  run.clocks.Advance(1'000'000);
  run.engine->RunTick();
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Lost);
  EXPECT_TRUE(run.events->WaitForEvent("LiveSource: Live Source lost: it started but sent no frame within 5 s."));
}

// A source whose start waits until the test lets it go.
class GatedSource final : public ILiveSource {
 public:
  explicit GatedSource(std::string name, std::shared_ptr<std::vector<std::string>> order)
      : name_(std::move(name)), order_(std::move(order)) {}
  std::string Name() const override { return name_; }
  Result<> StartAsync(LiveFrameHandler, LiveFailureHandler) override {
    // Tells the test that the start has begun, then blocks. A promise can be set once, so a
    // GatedSource can be started and opened once each.
    entered_.set_value();
    gate_.get_future().wait();
    Note("started " + name_);
    return Result<>::Success();
  }
  void DisposeAsync() override { Note("released " + name_); }

  void WaitUntilStarting() { entered_.get_future().wait(); }
  // May be called before the start as well; the start then finds the gate open and does not wait.
  void Open() { gate_.set_value(); }

 private:
  void Note(const std::string& what) {
    // Static, so all GatedSources share it: they write to one common list, possibly from different
    // threads.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    order_->push_back(what);
  }

  std::string name_;
  std::shared_ptr<std::vector<std::string>> order_;
  std::promise<void> entered_, gate_;
};

TEST(EngineLiveSourceTest, TwoQuickChangesRunOneAfterTheOtherAndTheSecondSourceEndsUpCurrent) {
  SteppedEngine run;
  auto order = std::make_shared<std::vector<std::string>>();
  auto first = std::make_shared<GatedSource>("First", order);
  auto second = std::make_shared<GatedSource>("Second", order);
  // Opened in advance, so the order of the changes depends on the first source alone.
  second->Open();
  // On its own thread, because the change does not return until the first source has started.
  auto firstChange = std::async(std::launch::async, [&] { return run.engine->ChangeLiveSourceAsync(first); });
  // Without this wait the second change could get in first, and the expected order would not hold.
  first->WaitUntilStarting();
  auto secondChange = std::async(std::launch::async, [&] { return run.engine->ChangeLiveSourceAsync(second); });
  // It does not matter whether the second change is already waiting by now; it cannot begin before
  // the first is done.
  first->Open();
  EXPECT_TRUE(firstChange.get().Ok());
  EXPECT_TRUE(secondChange.get().Ok());
  EXPECT_EQ(run.engine->LiveSource(), second);
  // "First" is released before "Second" starts, so the two sources are never open together.
  // "Second" is still in use, so it has no release yet.
  EXPECT_EQ(*order, (Strings{"started First", "released First", "started Second"}));
}

TEST(EngineLiveSourceTest, AChangeDuringTheShutdownIsRefusedAndItsSourceReleased) {
  SteppedEngine run;
  run.engine->DisposeAsync().Wait();
  auto next = std::make_shared<FakeLiveSource>();
  EXPECT_EQ(run.engine->ChangeLiveSourceAsync(next).Error(), "Pelmorant is shutting down.");
  // A source handed to the engine is the engine's to release, even when it refuses the change and
  // never starts it.
  EXPECT_EQ(next->Disposals(), 1);
  EXPECT_EQ(next->Starts(), 0);
  EXPECT_EQ(run.engine->RecreateVirtualCamera().Error(), "Pelmorant is shutting down.");
}

TEST(EngineLiveSourceTest, TheVirtualCameraIsMadeAgainAndAFailureLeavesTheEngineWithoutOne) {
  TempFolder folder;
  LogLines log;
  EngineOptions options = TestOptions(folder);
  options.CreateVirtualCamera = true;
  auto disposals = std::make_shared<std::atomic<int>>(0);
  std::atomic<int> made{0};
  std::atomic<bool> ownedElsewhere{false};
  EngineServices services = ManualClocks().Services();
  services.CreateVirtualCamera = [&](const std::string&) -> std::unique_ptr<IVirtualCamera> {
    // Stands for another process that already runs the camera; the engine turns the exception into
    // the error text below.
    if (ownedElsewhere) throw CameraOwnedElsewhereException();
    // `++made == 1` holds for the first camera alone, and that one fails when it is removed. The
    // cameras made later are removed without an error.
    return std::make_unique<CountingCamera>(disposals, ++made == 1);
  };
  auto engine =
      PelmorantEngine::StartAsync(options, std::make_shared<FakeLiveSource>(), log.Callback(), services).Engine;
  ASSERT_NE(engine, nullptr);

  // Succeeds although removing the old camera fails: that failure is logged and the new camera is
  // made all the same.
  EXPECT_TRUE(engine->RecreateVirtualCamera().Ok());
  EXPECT_EQ(made, 2);
  EXPECT_EQ(*disposals, 1);
  EXPECT_TRUE(
      log.Contains("Removing the old virtual camera failed (the camera services were restarted under it): "
                   "the camera host did not answer"));

  ownedElsewhere = true;
  EXPECT_EQ(engine->RecreateVirtualCamera().Error(),
            "Could not create the Pelmorant virtual camera: another Pelmorant (or Pelmorant.Host) in this session is "
            "already running it");
  // The second camera was removed before making the third was tried, so the failure leaves the
  // engine with none and the shutdown has nothing more to count.
  EXPECT_EQ(*disposals, 2);
  engine->DisposeAsync().Wait();
  EXPECT_EQ(*disposals, 2) << "the engine had no camera left to remove";
}

// A source that starts and is unplugged at once: it reports the failure and sends nothing.
class UnpluggedSource final : public ILiveSource {
 public:
  explicit UnpluggedSource(std::shared_ptr<ILiveSource> replugged) : replugged_(std::move(replugged)) {}
  std::string Name() const override { return "USB camera"; }
  std::shared_ptr<ILiveSource> CreateReplacement() override { return replugged_; }
  Result<> StartAsync(LiveFrameHandler, LiveFailureHandler onFailure) override {
    // Called before StartAsync has returned, so the engine must be able to take a failure while it
    // is still starting the source. The start itself succeeds; the loss is reported through the
    // handler alone.
    onFailure("\"USB camera\" failed: 0x00000013 No such device");
    return Result<>::Success();
  }
  void DisposeAsync() override {}

 private:
  std::shared_ptr<ILiveSource> replugged_;
};

TEST(EngineLiveSourceTest, AnUnpluggedCameraComesBackByItselfWhenItIsPluggedInAgain) {
  TempFolder folder;
  LogLines log;
  auto replugged = std::make_shared<PacedPatternSource>();
  auto engine =
      PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<UnpluggedSource>(replugged), log.Callback())
          .Engine;
  ASSERT_NE(engine, nullptr);
  FeedView feed(engine->FeedName());
  // Nothing is stepped here. The engine notices the failure, asks for the replacement and opens it
  // on its own, and a fresh frame in the Output Feed is the proof.
  const auto shown = feed.WaitUntil(UtcNowTicks, [](const auto& s) { return s.Status == FrameReadStatus::Fresh; });
  EXPECT_EQ(shown.Status, FrameReadStatus::Fresh) << "the picture did not come back";
  EXPECT_EQ(engine->LiveSource(), replugged);
  // Polled, since the status need not have changed yet when the first frame can already be read.
  EXPECT_TRUE(WaitUntil([&] { return engine->LiveStatus() == LiveSourceStatus::Ok; }));
  EXPECT_TRUE(log.Contains("\"USB camera\" failed: 0x00000013 No such device"));
  EXPECT_TRUE(log.Contains("Live Source Paced pattern reopened."));
  engine->DisposeAsync().Wait();
}

TEST(EngineLiveSourceTest, TheOutputFeedKeepsGoingWhileTheUserChangesTheLiveSource) {
  TempFolder folder;
  LogLines log;
  auto engine =
      PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<PacedPatternSource>(), log.Callback()).Engine;
  ASSERT_NE(engine, nullptr);
  FeedView feed(engine->FeedName());
  const auto first = feed.WaitUntil(UtcNowTicks, [](const auto& s) { return s.Status == FrameReadStatus::Fresh; });
  ASSERT_EQ(first.Status, FrameReadStatus::Fresh);

  PatternFrames frames;
  // The source draws on `frames` by reference, so the shutdown at the end has to come before
  // `frames` goes out of scope.
  auto other = std::make_shared<PacedPatternSource>([&](std::uint64_t) { return frames.Frame(200); });
  ASSERT_TRUE(engine->ChangeLiveSourceAsync(other).Ok());
  const auto changed = feed.WaitUntil(
      UtcNowTicks, [](const auto& s) { return s.Status == FrameReadStatus::Fresh && s.Seed == std::uint8_t(200); });
  EXPECT_EQ(changed.Seed, 200);
  EXPECT_GT(changed.Sequence, first.Sequence) << "the same Output Feed goes on";
  engine->DisposeAsync().Wait();
}

}  // namespace
}  // namespace pelmorant
