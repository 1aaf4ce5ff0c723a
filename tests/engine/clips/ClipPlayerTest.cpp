#include "engine/clips/ClipPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "model/frames/Nv12Frame.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::MakeNumberedClip;
using testing::NumberedLuma;
using testing::NumberOf;
using testing::TempFolder;

constexpr auto kPlayerWaitCap = std::chrono::seconds(60);

// Holds back the frames that readers opened through it deliver, one permit per frame.
class Gate {
 public:
  void Allow(int frames) {
    std::lock_guard lock(mutex_);
    permits_ += frames;
    changed_.notify_all();
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Called by a reader before each frame: waits for a permit.
  void Pass() {
    std::unique_lock lock(mutex_);
    ++requested_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ || permits_ > 0; });
    if (!open_) --permits_;
  }
  // Waits until `count` frames have been asked for in all.
  bool WaitRequested(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPlayerWaitCap, [&] { return requested_ >= count; });
  }
  void ReaderClosed() {
    std::lock_guard lock(mutex_);
    ++closed_;
    changed_.notify_all();
  }
  bool WaitClosed(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPlayerWaitCap, [&] { return closed_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int permits_ = 0;
  int requested_ = 0;
  int closed_ = 0;
  bool open_ = false;
};

class GatedFrames final : public IClipFrames {
 public:
  GatedFrames(std::unique_ptr<IClipFrames> inner, std::shared_ptr<Gate> gate)
      : inner_(std::move(inner)), gate_(std::move(gate)) {}
  ~GatedFrames() override { gate_->ReaderClosed(); }
  bool ReadFrame(std::span<std::uint8_t> destination) override {
    gate_->Pass();
    return inner_->ReadFrame(destination);
  }

 private:
  std::unique_ptr<IClipFrames> inner_;
  std::shared_ptr<Gate> gate_;
};

// Opens the first reader (the player's head) freely and gates every later one (the decode thread's).
ClipOpener GatedOpener(std::shared_ptr<Gate> gate) {
  auto opened = std::make_shared<int>(0);
  return [gate, opened](const std::filesystem::path& path) -> Result<std::unique_ptr<IClipFrames>> {
    Result<std::unique_ptr<IClipFrames>> reader = ClipDecoder::Opener()(path);
    if (!reader.Ok() || (*opened)++ == 0) return reader;
    return Result<std::unique_ptr<IClipFrames>>::Success(
        std::make_unique<GatedFrames>(std::move(reader).Value(), gate));
  };
}

int Blended(int head, int tail, int headWeight) {
  return (NumberedLuma(tail) * (256 - headWeight) + NumberedLuma(head) * headWeight + 128) >> 8;
}

class ClipPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    for (const int frames : {10, 20, 40, 100}) MakeNumberedClip(Clip(frames), frames);
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Clip(int frames) { return *folder_ / ("clip" + std::to_string(frames) + ".mp4"); }

  static std::unique_ptr<ClipPlayer> Opened(int frames, int crossfade, ClipOpener opener = ClipDecoder::Opener()) {
    Result<std::unique_ptr<ClipPlayer>> player = ClipPlayer::Open(Clip(frames), frames, crossfade, std::move(opener));
    EXPECT_TRUE(player.Ok()) << player.Error().value_or("");
    return std::move(player).Value();
  }

  // Asks for one position until its decoded frame has arrived (Stalls back at 0), at most kPlayerWaitCap.
  static std::span<const std::uint8_t> WhenReady(ClipPlayer& player, std::int64_t position, ClipFramePlan& plan) {
    const auto until = std::chrono::steady_clock::now() + kPlayerWaitCap;
    for (;;) {
      const auto frame = player.Frame(position, plan);
      if (player.Stalls() == 0 || std::chrono::steady_clock::now() > until) return frame;
      std::this_thread::yield();
    }
  }

  static TempFolder* folder_;
};

TempFolder* ClipPlayerTest::folder_ = nullptr;

TEST_F(ClipPlayerTest, AShortClipPlaysFromMemoryWithoutAThread) {
  const auto player = Opened(20, 15);
  EXPECT_EQ(player->Loop().Overlap(), 9);
  EXPECT_EQ(player->HeadCount(), 20);
  EXPECT_FALSE(player->DecodesAhead());
  ClipFramePlan plan;
  for (int p = 0; p < 11; ++p) EXPECT_EQ(NumberOf(player->Frame(p, plan)), p);
  // Frames 11..19 fade into 0..8; the next pass goes on at frame 9.
  for (int k = 0; k < 9; ++k) {
    const auto frame = player->Frame(11 + k, plan);
    EXPECT_EQ(frame[0], Blended(k, 11 + k, plan.HeadWeight)) << k;
    EXPECT_EQ(plan.HeadWeight, ((10 / 2) + (k + 1) * 256) / 10);
    EXPECT_EQ(frame[kNv12FrameBytes - 1], 128);
  }
  EXPECT_EQ(NumberOf(player->Frame(20, plan)), 9);
  EXPECT_EQ(player->Stalls(), 0);
  EXPECT_EQ(NumberOf(player->FirstFrame()), 0);
}

TEST_F(ClipPlayerTest, ALongClipKeepsThirtyHeadFramesAndDecodesTheRestAhead) {
  const auto player = Opened(100, 15);
  EXPECT_EQ(player->HeadCount(), 30);
  EXPECT_TRUE(player->DecodesAhead());
  ClipFramePlan plan;
  for (int p = 0; p < 30; ++p) {
    EXPECT_EQ(NumberOf(player->Frame(p, plan)), p);
    EXPECT_EQ(player->Stalls(), 0);
  }
  for (int p = 30; p < 85; ++p) EXPECT_EQ(NumberOf(WhenReady(*player, p, plan)), p);
  for (int k = 0; k < 15; ++k) {
    const auto frame = WhenReady(*player, 85 + k, plan);
    EXPECT_EQ(plan, (ClipFramePlan{85 + k, true, k, 16 * (k + 1)}));
    EXPECT_EQ(frame[0], Blended(k, 85 + k, 16 * (k + 1))) << k;
  }
  // The seam went into frames 0..14: the loop goes on at 15, from memory, then from the thread again.
  for (int p = 100; p < 115; ++p) EXPECT_EQ(NumberOf(player->Frame(p, plan)), p - 85);
  EXPECT_EQ(NumberOf(WhenReady(*player, 115, plan)), 30);
  EXPECT_EQ(player->Failure(), std::nullopt);
}

TEST_F(ClipPlayerTest, APlainLoopCutsBackToTheFirstFrame) {
  const auto player = Opened(40, 0);
  EXPECT_EQ(player->HeadCount(), 16);
  ClipFramePlan plan;
  EXPECT_EQ(NumberOf(WhenReady(*player, 39, plan)), 39);
  EXPECT_FALSE(plan.Blend);
  EXPECT_EQ(NumberOf(player->Frame(40, plan)), 0);
  EXPECT_EQ(NumberOf(WhenReady(*player, 56, plan)), 16);
}

TEST_F(ClipPlayerTest, ClipsThatEndTooSoonFailInWords) {
  EXPECT_EQ(ClipPlayer::Open(Clip(10), 100, 15).Error(), "\"clip10.mp4\" ended after 10 frames; expected 100.");
  EXPECT_EQ(ClipPlayer::Open(Clip(10), 0, 15,
                             [](const std::filesystem::path&) -> Result<std::unique_ptr<IClipFrames>> {
                               ADD_FAILURE() << "opened";
                               return Result<std::unique_ptr<IClipFrames>>::Fail("opened");
                             })
                .Error(),
            "\"clip10.mp4\" has no frames.");
  EXPECT_EQ(ClipPlayer::Open(*folder_ / "none.mp4", 30, 15).Error(), "File not found: " + (*folder_ / "none.mp4").string());
  // Enough frames for the head but fewer than promised: the thread stops when it runs out.
  Result<std::unique_ptr<ClipPlayer>> promised = ClipPlayer::Open(Clip(40), 100, 15);
  ASSERT_TRUE(promised.Ok());
  ClipPlayer& p = *promised.Value();
  ClipFramePlan plan;
  const auto until = std::chrono::steady_clock::now() + kPlayerWaitCap;
  std::int64_t position = 30;
  while (!p.Failure() && std::chrono::steady_clock::now() < until) {
    p.Frame(position, plan);
    if (p.Stalls() == 0) ++position;
    std::this_thread::yield();
  }
  EXPECT_EQ(p.Failure(), "Clip decoder stopped: \"clip40.mp4\" ended at frame 40; expected 100.");
  // The frames decoded before the failure still play; then every tick repeats the last one and
  // counts a stall.
  while (p.Frame(position, plan), p.Stalls() == 0) ++position;
  EXPECT_EQ(position, 40);
  const int stalls = p.Stalls();
  EXPECT_EQ(NumberOf(p.Frame(position, plan)), 39);
  EXPECT_EQ(p.Stalls(), stalls + 1);
}

TEST_F(ClipPlayerTest, ASlowDecoderNeverHoldsUpTheTickAndCountsStalls) {
  const auto gate = std::make_shared<Gate>();
  const auto player = Opened(100, 15, GatedOpener(gate));
  ClipFramePlan plan;
  // The thread is held before its first frame: every tick gets the last head frame and a stall.
  for (int tick = 1; tick <= 20; ++tick) {
    EXPECT_EQ(NumberOf(player->Frame(29 + tick, plan)), 29);
    EXPECT_EQ(player->Stalls(), tick);
  }
  // A head frame counts no stall and keeps the count.
  EXPECT_EQ(NumberOf(player->Frame(3, plan)), 3);
  EXPECT_EQ(player->Stalls(), 20);
  gate->Open();
  EXPECT_EQ(NumberOf(WhenReady(*player, 50, plan)), 50);
  EXPECT_EQ(player->Stalls(), 0);
  EXPECT_EQ(player->Failure(), std::nullopt);
}

TEST_F(ClipPlayerTest, RestartDiscardsQueuedFramesAndStartsAtTheFirstFrame) {
  const auto gate = std::make_shared<Gate>();
  const auto player = Opened(100, 15, GatedOpener(gate));
  // 30 skipped head frames and 5 decoded ones; the sixth read waits at the gate.
  gate->Allow(35);
  ASSERT_TRUE(gate->WaitRequested(36));
  player->Restart();
  ClipFramePlan plan;
  EXPECT_EQ(NumberOf(player->Frame(0, plan)), 0);
  EXPECT_EQ(player->Stalls(), 0);
  // The frame the thread finishes for the old start is not shown: position 30 waits for the
  // file to be read again.
  gate->Allow(1);
  ASSERT_TRUE(gate->WaitRequested(37));
  EXPECT_EQ(NumberOf(player->Frame(30, plan)), 29);
  EXPECT_EQ(player->Stalls(), 1);
  gate->Open();
  EXPECT_EQ(NumberOf(WhenReady(*player, 30, plan)), 30);
}

TEST_F(ClipPlayerTest, DisposeGoesOnWhileTheThreadIsStuckInADecode) {
  const auto gate = std::make_shared<Gate>();
  auto player = Opened(100, 15, GatedOpener(gate));
  ASSERT_TRUE(gate->WaitRequested(1));
  player->Dispose();
  player.reset();
  // The thread still owns what it uses; let it finish and close its reader.
  gate->Open();
  EXPECT_TRUE(gate->WaitClosed(1));
}

TEST_F(ClipPlayerTest, DecodedEntriesCompareTheirBufferByIdentity) {
  std::vector<std::uint8_t> a(4), b(4);
  EXPECT_EQ((ClipPlayer::Decoded{3, 1, a}), (ClipPlayer::Decoded{3, 1, a}));
  EXPECT_NE((ClipPlayer::Decoded{3, 1, a}), (ClipPlayer::Decoded{3, 1, b}));
  EXPECT_EQ((ClipPlayer::Decoded{3, 1, a}).ToString(), "Decoded { Position = 3, Generation = 1, Frame = 4 bytes }");
}

}  // namespace
}  // namespace pelmorant
