/*
 * Runs a PreviewFeed against an engine whose clock and frames the test steps by hand. The feed
 * hands a picture's status to PreviewRun, which stores it and wakes the test; the test takes it
 * with Next() and releases the feed with Done(), and until then no further picture is posted. The
 * cases cover fresh and stale pictures, pausing, the request for live frames, failing posts and
 * the final stop.
 */
#include "Pelmorant.App/controls/PreviewFeed.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/camera/EngineTestKit.h"
#include "model/frames/PreviewImage.h"
#include "model/time/Clocks.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant::testing {
namespace {

struct Presented {
  FrameReadStatus Status;
  bool Live;
};

// A preview over a stepped engine whose posts the test takes one at a time, as the UI thread would.
class PreviewRun {
 public:
  PreviewRun()
      : preview_([this](FrameReadStatus status, bool live) { return Post(status, live); }, log_.Callback(),
                 MonotonicTicks) {
    preview_.Attach(engine_.engine);
  }

  // Waits for the next posted picture (none within the cap); the preview may post again after Done.
  std::optional<Presented> Next() {
    std::unique_lock lock(mutex_);
    // The predicate is checked before waiting, so a picture posted before this call is not missed.
    if (!posted_.wait_for(lock, kWaitCap, [&] { return last_.has_value(); })) return std::nullopt;
    // Empties the slot, so a picture is taken once and the next call waits for a new post.
    return std::exchange(last_, std::nullopt);
  }
  void Done() { preview_.Presented(); }

  // Throws from the next posts with `text`.
  void FailPosts(std::string text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(text);
  }

  SteppedEngine& Engine() { return engine_; }
  PreviewFeed& Preview() { return preview_; }
  LogLines& Log() { return log_; }

 private:
  bool Post(FrameReadStatus status, bool live) {
    std::lock_guard lock(mutex_);
    // The text stays set, so every later post fails as well. The guard releases the lock as the
    // exception leaves.
    if (failure_) throw std::runtime_error(*failure_);
    last_ = Presented{status, live};
    posted_.notify_all();
    return true;
  }

  SteppedEngine engine_;
  LogLines log_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::optional<Presented> last_;
  std::optional<std::string> failure_;
  // Declared last, so it is built after and destroyed before the lock, the slot and the log that
  // its callbacks use.
  PreviewFeed preview_;
};

// Expected pictures come from the production conversion, so a comparison tells which frame was
// shown and does not test the conversion itself.
std::vector<std::uint8_t> PreviewOf(std::span<const std::uint8_t> nv12) {
  std::vector<std::uint8_t> bgra(PreviewImage::kBytes);
  PreviewImage::FromNv12(nv12, bgra);
  return bgra;
}

// With both ends given, std::equal also finds spans of different lengths unequal.
bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

TEST(PreviewFeedTest, ShowsTheNewestFeedFrameAndReportsAStalledFeedUntilFramesReturn) {
  PreviewRun run;
  PatternFrames frames;
  run.Engine().source->Send(7);
  run.Engine().Tick();
  run.Preview().SetRunning(true);

  std::optional<Presented> shown = run.Next();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Status, FrameReadStatus::Fresh);
  EXPECT_FALSE(shown->Live);
  EXPECT_TRUE(Same(run.Preview().FeedPicture(), PreviewOf(frames.Frame(7))));
  run.Done();

  run.Engine().clocks.Advance(600 * kTicksPerMillisecond);  // the engine stops writing for 0.6 s
  // Fresh pictures may still arrive before the stall is noticed, so they are released and skipped.
  // The loop also ends when Next() times out, and the assertion after it then fails.
  do {
    shown = run.Next();
    run.Done();
  } while (shown && shown->Status == FrameReadStatus::Fresh);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Status, FrameReadStatus::Stale);

  run.Engine().source->Send(9);
  run.Engine().Tick();
  do {
    shown = run.Next();
    run.Done();
  } while (shown && shown->Status != FrameReadStatus::Fresh);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(Same(run.Preview().FeedPicture(), PreviewOf(frames.Frame(9))));
}

TEST(PreviewFeedTest, PostsNothingWhilePendingAndReadsNothingWhileTheGateIsReset) {
  PreviewRun run;
  run.Engine().source->Send(1);
  run.Engine().Tick();
  run.Preview().SetRunning(true);
  ASSERT_TRUE(run.Next());
  // Stopped while the picture is still pending. With Done() first, a new read could begin before
  // the count is taken.
  run.Preview().SetRunning(false);
  const std::uint64_t reads = run.Preview().Reads();
  run.Done();

  WaitableTimer timer;
  for (int frame = 0; frame < 10; ++frame) timer.Wait(333'333);  // ten frame periods pass
  EXPECT_EQ(run.Preview().Reads(), reads);
  EXPECT_FALSE(run.Preview().Running());
}

TEST(PreviewFeedTest, TheEngineKeepsItsLiveFrameOnlyWhileTheLiveOverIsWantedAndThePreviewRuns) {
  struct Case {
    bool wanted;
    bool running;
  };
  // Covers all four combinations, each on a new engine, so no request is left over from the row
  // before.
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    PreviewRun run;
    run.Preview().SetLiveOverWanted(c.wanted);
    run.Preview().SetRunning(c.running);
    EXPECT_EQ(run.Engine().engine->LivePreviewWanted(), c.wanted && c.running) << c.wanted << c.running;
  }
}

TEST(PreviewFeedTest, WithTheLiveOverWantedButNoStandInShownThePictureCarriesNoLiveFrame) {
  PreviewRun run;
  run.Engine().source->Send(3);
  run.Engine().Tick();
  run.Preview().SetLiveOverWanted(true);
  run.Preview().SetRunning(true);
  const std::optional<Presented> shown = run.Next();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Status, FrameReadStatus::Fresh);
  EXPECT_FALSE(shown->Live);
}

TEST(PreviewFeedTest, AFailingFrameIsSkippedAndLoggedOncePerText) {
  PreviewRun run;
  run.Engine().source->Send(1);
  run.Engine().Tick();
  run.FailPosts("the window's queue is gone");
  run.Preview().SetRunning(true);
  // Three reads show that the loop goes on after a failed post, and the single log line shows that
  // the repeated text was held back.
  ASSERT_TRUE(WaitUntil([&] { return run.Preview().Reads() >= 3; }));
  run.Preview().Stop();
  EXPECT_EQ(run.Log().Lines(), std::vector<std::string>{"Preview frame failed: the window's queue is gone"});
}

TEST(PreviewFeedTest, StoppingWhileReadingAndThenDisposingTheEngineEndsEveryRead) {
  PreviewRun run;
  run.Engine().source->Send(1);
  run.Engine().Tick();
  run.Preview().SetLiveOverWanted(true);
  run.Preview().SetRunning(true);
  ASSERT_TRUE(run.Next());
  run.Done();
  run.Preview().Stop();
  const std::uint64_t reads = run.Preview().Reads();
  EXPECT_FALSE(run.Engine().engine->LivePreviewWanted());
  run.Engine().engine->DisposeAsync().Wait();
  run.Engine().engine.reset();
  // Asking to run again after Stop() is ignored, which matters here because the engine is already
  // gone.
  run.Preview().SetRunning(true);
  EXPECT_FALSE(run.Preview().Running()) << "a stopped preview stays idle";
  EXPECT_EQ(run.Preview().Reads(), reads);
}

}  // namespace
}  // namespace pelmorant::testing
