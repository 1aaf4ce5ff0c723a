#include "Pelmorant.App/services/EditEngineAdapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/core/ThreadPool.h"
#include "model/time/Clock.h"
#include "platform/picture/PictureCodec.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

TEST(EditEngineAdapterTest, ProbesAndThumbnailsARealClipAndCloses) {
  testing::TempFolder folder;
  const std::string clip = (folder / "talk.mp4").string();
  testing::MakeMedia(clip, "-f lavfi -i testsrc2=s=1280x720:r=30:d=2 -f lavfi -i sine=sample_rate=48000:duration=2 "
                           "-pix_fmt yuv420p -c:v libx264 -c:a aac -shortest");
  ThreadPool pool(2);
  SystemClock clock;
  std::vector<std::string> logged;
  EditEngineAdapter adapter(pool, clock, [&logged](const std::string& line) { logged.push_back(line); });

  const FootageProbe probe = SyncWait(adapter.ProbeAsync(clip));
  EXPECT_EQ(probe.Refusal, std::nullopt);
  EXPECT_EQ(probe.Width, 1280);
  EXPECT_EQ(probe.Height, 720);
  EXPECT_TRUE(probe.HasSound);
  EXPECT_NEAR(std::chrono::duration<double>(probe.Length).count(), 2.0, 0.1);
  EXPECT_EQ(SyncWait(adapter.ProbeAsync((folder / "absent.mp4").string())).Refusal, "the file is not there");

  const std::vector<std::uint8_t> jpeg = SyncWait(adapter.ThumbnailAsync(clip, TimeSpan(10'000'000), 160, 90));
  ASSERT_GE(jpeg.size(), 3u);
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
  SyncWait(adapter.LoadAsync(std::nullopt));
  adapter.Play();
}

}  // namespace
}  // namespace pelmorant
