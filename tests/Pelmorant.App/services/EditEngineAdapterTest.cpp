/*
 * Runs the edit engine adapter on real clips made during the test. One part calls it directly:
 * probing, thumbnails and what it still accepts after being closed. The other puts it behind the
 * main view model and sends a burst of seeks, then reads the frame number back out of the
 * preview's pixels. Asynchronous results are awaited before they are checked, and the adapter is
 * disposed at the end.
 */
#include "Pelmorant.App/services/EditEngineAdapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/core/ThreadPool.h"
#include "model/time/Clock.h"
#include "platform/picture/PictureCodec.h"
#include "support/MediaFiles.h"
#include "support/PrivateSoundServer.h"
#include "support/TempFolder.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

TEST(EditEngineAdapterTest, ProbesAndThumbnailsARealClipAndCloses) {
  testing::TempFolder folder;
  const std::string clip = (folder / "talk.mp4").string();
  testing::MakeMedia(clip, "-f lavfi -i testsrc2=s=1280x720:r=30:d=2 -f lavfi -i sine=sample_rate=48000:duration=2 "
                           "-pix_fmt yuv420p -c:v libx264 -c:a aac -shortest");
  ThreadPool pool(2);
  SystemClock clock;
  // Declared before the adapter, whose log callback writes into it.
  std::vector<std::string> logged;
  EditEngineAdapter adapter(pool, clock, [&logged](const std::string& line) { logged.push_back(line); });

  const FootageProbe probe = SyncWait(adapter.ProbeAsync(clip));
  EXPECT_EQ(probe.Refusal, std::nullopt);
  EXPECT_EQ(probe.Width, 1280);
  EXPECT_EQ(probe.Height, 720);
  EXPECT_TRUE(probe.HasSound);
  EXPECT_NEAR(std::chrono::duration<double>(probe.Length).count(), 2.0, 0.1);
  // A missing file comes back as a refusal with its reason, not as an exception.
  EXPECT_EQ(SyncWait(adapter.ProbeAsync((folder / "absent.mp4").string())).Refusal, "the file is not there");

  // Times count 100 ns ticks, so this is one second into the two-second clip.
  const std::vector<std::uint8_t> jpeg = SyncWait(adapter.ThumbnailAsync(clip, TimeSpan(10'000'000), 160, 90));
  ASSERT_GE(jpeg.size(), 3u);
  // A JPEG starts with the bytes FF D8.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const StillPicture picture = PictureCodec::DecodeStillBytes(jpeg, "thumbnail.jpg");
  EXPECT_EQ(picture.Width, 160);
  EXPECT_EQ(picture.Height, 90);

  EXPECT_FALSE(adapter.IsClosed());
  EXPECT_EQ(adapter.LatestPicture(), nullptr);
  adapter.Pause();
  SyncWait(adapter.DisposeAsync());
  EXPECT_TRUE(adapter.IsClosed());
  // After disposal, loading nothing and playing must still return quietly.
  SyncWait(adapter.LoadAsync(std::nullopt));
  adapter.Play();
}

// The main view model over the program's edit engine: fifty seek requests, answered as the UI
// thread gets to them, end with the preview showing the frame of the last one.
class EditEngineScrubTest : public testing::MainViewModelTest {
 protected:
  testing::PrivateSoundServer sound_;
  SystemClock systemClock_;
  std::shared_ptr<EditEngineAdapter> adapter_ =
      std::make_shared<EditEngineAdapter>(*pool_, systemClock_, [](const std::string&) {});
};

TEST_F(EditEngineScrubTest, AScrubEndsOnTheFrameOfTheLastTarget) {
  const std::string clip = (folder_ / "numbered.mp4").string();
  testing::MakeNumberedClip(clip, 90);
  vm_->SetEditEngine(adapter_);
  Run(vm_->InitializeAsync());
  vm_->SetEditShown(true);
  Run(vm_->AddEditFootageAsync({clip}, true));
  Run(vm_->PendingWork());
  ASSERT_GT(vm_->EditLength(), TimeSpan::zero());

  constexpr int kEvents = 50;
  // Frame 47.5 at 30 frames a second is 1.58333 s, or 15,833,333 ticks.
  const auto frameTime = [](double frame) { return TimeSpan(std::llround(frame / 30.0 * 1e7)); };
  for (int i = 1; i <= kEvents; ++i) {
    // Back and forth over the clip, ending half-way into frame 47.
    const double frame = i == kEvents ? 47.5 : double((i * 37) % 89) + 0.5;
    vm_->SeekEditPreview(frameTime(frame));
    ui_->RunPending();
  }
  Run(vm_->PendingWork());
  const std::shared_ptr<const PreviewPicture> picture = adapter_->LatestPicture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Time, frameTime(47.5));
  const std::uint8_t blue = picture->Bgra[(std::size_t(90) * std::size_t(picture->Size.Width) + 160) * 4];
  // The clip codes its frame number as brightness, two video levels a frame. Scaling by 219/255
  // returns to those levels: a blue of 109 gives 93.6, halved 46.8, rounded 47.
  EXPECT_EQ(std::lround(blue * 219.0 / 255.0 / 2.0), 47);
  EXPECT_EQ(vm_->EditPlayhead(), frameTime(47.5));
  SyncWait(adapter_->DisposeAsync());
}

}  // namespace
}  // namespace pelmorant
