/*
 * Tests the wrapper that stands between a live source and the engine and runs the background
 * effect on the frames. DirectSource keeps the handler that the wrapper gives it, so a sent frame
 * goes through the wrapper to the test's own handler before Send returns. The effect's model is a
 * ScriptedSegmenter, which the test steers through a shared script, and its loading runs on a pool
 * of one thread. Tests that push frames through a switched-on effect therefore wait for the
 * loading first.
 */
#include "engine/background/BackgroundLiveSource.h"

#include <gtest/gtest.h>

#include "engine/background/BackgroundTestKit.h"
#include "engine/camera/EngineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
using Frame = std::vector<std::uint8_t>;

// A Live Source that hands the test's frames to the handler on the test's thread.
class DirectSource final : public ILiveSource {
 public:
  std::string Name() const override { return "Direct"; }
  // Gives a new source and not itself, or null while the test has not allowed a replacement.
  std::shared_ptr<ILiveSource> CreateReplacement() override {
    return replaceable_ ? std::make_shared<DirectSource>() : nullptr;
  }
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler) override {
    onFrame_ = std::move(onFrame);
    return Result<>::Success();
  }
  void DisposeAsync() override { onFrame_ = nullptr; }
  // Runs the handler before it returns, so a test can check the outcome right after the call.
  // StartAsync must have set the handler, and the view points into the caller's own frame.
  void Send(const Frame& frame) { onFrame_(Nv12View::FromFrame(frame)); }
  void SetReplaceable(bool replaceable) { replaceable_ = replaceable; }
  ILiveFrameLender* Lender() const { return onFrame_.Lender(); }

 private:
  LiveFrameHandler onFrame_;
  bool replaceable_ = false;
};

class BackgroundLiveSourceTest : public ::testing::Test {
 protected:
  std::shared_ptr<BackgroundEffect> Effect() {
    // The lambda holds its own reference to the script, so a segmenter made later on the pool
    // still sees the values a test changes after this call.
    return BackgroundEffect::Create([script = script_] { return std::make_unique<ScriptedSegmenter>(script); },
                                    reports_.Callback(), pool_);
  }

  // Before the pool, so that a loading the pool still ends can report.
  LogLines reports_;
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(1, "wrapper test");
  std::shared_ptr<ScriptedSegmenter::Script> script_ = std::make_shared<ScriptedSegmenter::Script>();
  Frame frame_ = StripedFrame();
};

TEST_F(BackgroundLiveSourceTest, WithTheEffectOffAWholeFrameReachesTheEngineUncopied) {
  const auto direct = std::make_shared<DirectSource>();
  BackgroundLiveSource source(direct, Effect(), std::make_shared<CameraFraming>());
  std::vector<const std::uint8_t*> received;
  Frame bytes;
  ASSERT_TRUE(source.StartAsync(
                        [&](const Nv12View& view) {
                          // The address is kept for the comparison below: only an uncopied frame
                          // has the address of frame_.
                          received.push_back(view.Luma().data());
                          // Reads the whole frame from the luma pointer, which works because the
                          // chroma follows the luma in one buffer.
                          bytes.assign(view.Luma().data(), view.Luma().data() + kNv12FrameBytes);
                        },
                        nullptr)
                  .Ok());
  direct->Send(frame_);
  EXPECT_EQ(received, std::vector<const std::uint8_t*>{frame_.data()});
  EXPECT_EQ(bytes, frame_);
  EXPECT_EQ(source.Name(), "Direct");
}

TEST_F(BackgroundLiveSourceTest, TheEffectsFrameReachesTheEngineAndFailingFramesAreReportedOncePerMessage) {
  const auto direct = std::make_shared<DirectSource>();
  const auto effect = Effect();
  effect->SetMode(BackgroundMode::Image, PlainFrame(80, 100, 150));
  // The loading runs on the pool. Without this wait, what the first frame looks like would depend
  // on timing.
  SyncWait(effect->Loaded(*pool_));
  BackgroundLiveSource source(direct, effect, nullptr);
  Frame received;
  std::string failWith;
  ASSERT_TRUE(source.StartAsync(
                        [&](const Nv12View& view) {
                          // failWith is captured by reference, so setting it between two sends
                          // makes the same handler start to throw.
                          if (!failWith.empty()) throw std::runtime_error(failWith);
                          EXPECT_EQ((std::array{view.LumaStride(), view.ChromaStride()}), (std::array{1920, 1920}));
                          received.assign(view.Luma().data(), view.Luma().data() + kNv12FrameBytes);
                        },
                        nullptr)
                  .Ok());
  // A mask of 0 counts every pixel as background, so nothing of the striped frame is left and the
  // plain picture comes out whole.
  script_->Value = 0.0f;
  direct->Send(frame_);
  EXPECT_EQ(received, PlainFrame(80, 100, 150));

  failWith = "the engine is full";
  // Three frames fail with one message and a fourth with another: four dropped frames, two lines.
  // The exceptions stay in the wrapper, or Send would throw here.
  for (int frame = 0; frame < 3; ++frame) direct->Send(frame_);
  failWith = "another";
  direct->Send(frame_);
  EXPECT_EQ(reports_.Lines(), (std::vector<std::string>{
                                  "Background effect: a frame was dropped: std::runtime_error: the engine is full",
                                  "Background effect: a frame was dropped: std::runtime_error: another"}));
}

TEST_F(BackgroundLiveSourceTest, AReplacementIsWrappedWithTheSameEffect) {
  const auto direct = std::make_shared<DirectSource>();
  BackgroundLiveSource source(direct, Effect(), nullptr);
  // When the wrapped source has no replacement, the wrapper must give null too, not a wrapper
  // around nothing.
  EXPECT_EQ(source.CreateReplacement(), nullptr);
  direct->SetReplaceable(true);
  const auto replacement = std::dynamic_pointer_cast<BackgroundLiveSource>(source.CreateReplacement());
  ASSERT_NE(replacement, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<DirectSource>(replacement->Wrapped()), nullptr);
  EXPECT_NE(replacement->Wrapped(), direct);
}

TEST_F(BackgroundLiveSourceTest, TheEngineWritesEveryTicksFrameWhileASlowModelRuns) {
  // One run takes at least 200 ms, so the model can handle at most five frames a second and the
  // engine must not wait for it.
  script_->Sleep = std::chrono::milliseconds(200);
  const auto effect = Effect();
  effect->SetMode(BackgroundMode::Blur);
  SyncWait(effect->Loaded(*pool_));
  TempFolder folder;
  LogLines log;
  const auto source = std::make_shared<BackgroundLiveSource>(std::make_shared<PacedPatternSource>(), effect, nullptr);
  const auto engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback()).Engine;
  ASSERT_NE(engine, nullptr);
  FeedView feed(engine->FeedName());
  ASSERT_TRUE(feed.Open());

  // Once the model runs, the frames keep coming at the tick's pace: 45 more are written.
  ASSERT_TRUE(WaitUntil([&] { return script_->Runs >= 1; }));
  const std::uint64_t start = feed.Read(UtcNowTicks()).Sequence;
  constexpr std::uint64_t kFrames = 45;
  // The sequence number goes up by two for each frame written, so 45 frames are 90 steps.
  EXPECT_TRUE(WaitUntil([&] { return feed.Read(UtcNowTicks()).Sequence >= start + 2 * kFrames; }))
      << "the feed advanced by " << (feed.Read(UtcNowTicks()).Sequence - start) / 2 << " frames";
  EXPECT_GE(script_->Runs, 1);
  engine->DisposeAsync().Wait();
  EXPECT_TRUE(reports_.Lines().empty());
}

// The engine's lender of one buffer, counting the frames drawn into it.
struct OneBufferLender final : ILiveFrameLender {
  Frame Buffer = Frame(kNv12FrameBytes);
  int Commits = 0;
  // Lends the same buffer each time, so a test can tell by the address whether a source was given
  // the engine's own.
  LentFrame Lend() override { return {Buffer, true}; }
  void Commit() override { ++Commits; }
};

TEST_F(BackgroundLiveSourceTest, TheWrappedSourceIsLentTheEnginesBufferOnlyWhileFramesPassUnchanged) {
  const auto direct = std::make_shared<DirectSource>();
  const auto effect = Effect();
  BackgroundLiveSource source(direct, effect, std::make_shared<CameraFraming>());
  const auto engine = std::make_shared<OneBufferLender>();
  ASSERT_TRUE(source.StartAsync(LiveFrameHandler([](const Nv12View&) {}, engine), nullptr).Ok());
  ILiveFrameLender* lender = direct->Lender();
  ASSERT_NE(lender, nullptr);
  const LentFrame lent = lender->Lend();
  EXPECT_EQ(lent.Frame.data(), engine->Buffer.data());
  EXPECT_TRUE(lent.Kept);
  lender->Commit();
  EXPECT_EQ(engine->Commits, 1);
  // No loading is awaited here: the mode alone ends the lending at once, on the lender the source
  // already holds.
  effect->SetMode(BackgroundMode::Blur);
  EXPECT_TRUE(lender->Lend().Frame.empty());
  effect->SetMode(BackgroundMode::Off);
  EXPECT_EQ(lender->Lend().Frame.data(), engine->Buffer.data());

  const auto zoomed = std::make_shared<CameraFraming>();
  // The effect is off again at this point, so the zoom is the only thing that changes the frames,
  // and it must be enough to refuse the buffer.
  zoomed->SetZoom(2);
  const auto cropped = std::make_shared<DirectSource>();
  BackgroundLiveSource croppedSource(cropped, effect, zoomed);
  ASSERT_TRUE(croppedSource.StartAsync(LiveFrameHandler([](const Nv12View&) {}, engine), nullptr).Ok());
  EXPECT_TRUE(cropped->Lender()->Lend().Frame.empty());
}

TEST_F(BackgroundLiveSourceTest, WithoutALendingEngineNothingIsLent) {
  const auto direct = std::make_shared<DirectSource>();
  BackgroundLiveSource source(direct, Effect(), nullptr);
  ASSERT_TRUE(source.StartAsync([](const Nv12View&) {}, nullptr).Ok());
  // The source still gets a lender, but an empty loan. A source therefore has to look at the lent
  // frame and not only at the pointer.
  ASSERT_NE(direct->Lender(), nullptr);
  EXPECT_TRUE(direct->Lender()->Lend().Frame.empty());
}

}  // namespace
}  // namespace pelmorant
