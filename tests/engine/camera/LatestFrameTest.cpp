#include "engine/camera/LatestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "support/ArgumentErrors.h"
#include "support/Nv12Planes.h"
#include "support/PatternFrames.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using testing::PatternFrames;
using testing::Planes1080p;

// One frame laid out at `stride`: the packed frame's rows, with filler between them.
struct StridedFrame {
  std::vector<std::uint8_t> luma, chroma;
  StridedFrame(std::span<const std::uint8_t> packed, int stride)
      : luma(Nv12PlaneBytes(stride, kNv12Height), 0xEE), chroma(Nv12PlaneBytes(stride, kNv12ChromaHeight), 0xEE) {
    for (int row = 0; row < kNv12Rows; ++row) {
      std::uint8_t* target = row < kNv12Height ? luma.data() + std::size_t(stride) * row
                                               : chroma.data() + std::size_t(stride) * (row - kNv12Height);
      std::copy_n(packed.data() + std::size_t(kNv12Pitch) * row, kNv12Width, target);
    }
  }
};

void Publish(LatestFrame& latest, std::span<const std::uint8_t> packed, std::int64_t utc) {
  latest.Publish(Nv12View::FromFrame(packed), utc);
}

TEST(LatestFrameTest, NothingIsAcquiredBeforeAPublishAndAfterAClear) {
  LatestFrame latest;
  EXPECT_FALSE(latest.TryAcquire().has_value());
  PatternFrames frames;
  Publish(latest, frames.Frame(1), 100);
  EXPECT_TRUE(latest.TryAcquire().has_value());
  latest.Clear();
  EXPECT_FALSE(latest.TryAcquire().has_value());
}

TEST(LatestFrameTest, TheNewestFrameIsHandedOutWithItsTimeAndCountAndAgainUntilANewerOneComes) {
  LatestFrame latest;
  PatternFrames frames;
  Publish(latest, frames.Frame(1), 100);
  Publish(latest, frames.Frame(2), 200);
  auto first = latest.TryAcquire();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(PatternFrames::SeedOf(first->Frame), 2);
  EXPECT_EQ(first->Frame.UtcTicks(), 200);
  EXPECT_EQ(first->Sequence, 2u);

  const auto again = latest.TryAcquire();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->Frame.Luma().data(), first->Frame.Luma().data());
  EXPECT_EQ(again->Sequence, 2u);

  // While the consumer holds a frame, two more publishes go to the other two buffers only.
  Publish(latest, frames.Frame(3), 300);
  Publish(latest, frames.Frame(4), 400);
  EXPECT_EQ(PatternFrames::SeedOf(again->Frame), 2) << "the held frame was overwritten";
  const auto newer = latest.TryAcquire();
  EXPECT_EQ(PatternFrames::SeedOf(newer->Frame), 4);
  EXPECT_EQ(newer->Frame.UtcTicks(), 400);
  EXPECT_EQ(newer->Sequence, 4u);
}

TEST(LatestFrameTest, FramesAtAWiderStrideArriveIdenticalToPackedOnes) {
  const auto packed = testing::RandomBytes(kNv12FrameBytes, 7);
  LatestFrame straight, strided;
  Publish(straight, packed, 1);
  const StridedFrame wide(packed, 2048);
  strided.Publish(Nv12View(wide.luma, 2048, wide.chroma, 2048, kNv12Width, kNv12Height), 1);
  const auto a = straight.TryAcquire(), b = strided.TryAcquire();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::equal(a->Frame.Bytes().begin(), a->Frame.Bytes().end(), packed.begin()));
  EXPECT_TRUE(std::equal(a->Frame.Bytes().begin(), a->Frame.Bytes().end(), b->Frame.Bytes().begin()));
}

TEST(LatestFrameTest, APlaneTooSmallForItsStrideIsRefusedAndChangesNothing) {
  LatestFrame latest;
  PatternFrames frames;
  Publish(latest, frames.Frame(9), 5);
  const std::vector<std::uint8_t> luma(kNv12LumaBytes), chroma(kNv12ChromaBytes), shortChroma(kNv12ChromaBytes - 1);
  ExpectArgumentError([&] { latest.Publish(Planes1080p(luma, 1919, chroma, 1920), 6); },
                      "Live Source plane needs stride >= 1920 and 1080 rows.", "luma");
  ExpectArgumentError([&] { latest.Publish(Planes1080p(luma, 1920, shortChroma, 1920), 6); },
                      "Live Source plane needs stride >= 1920 and 540 rows.", "chroma");
  ExpectArgumentError([&] { latest.Publish(Planes1080p(luma, 2048, chroma, 1920), 6); },
                      "Live Source plane needs stride >= 1920 and 1080 rows.", "luma");
  ExpectArgumentError([&] { latest.Publish(Nv12View::Unchecked(luma, 1280, chroma, 1280, 1280, 720), 6); },
                      "A Live Source frame must be 1920x1080, not 1280x720.", "frame");
  const auto kept = latest.TryAcquire();
  EXPECT_EQ(PatternFrames::SeedOf(kept->Frame), 9);
  EXPECT_EQ(kept->Frame.UtcTicks(), 5);
}

// Frames copied in, or drawn into lent buffers: a consumer racing the publisher never sees a
// frame changing under it.
TEST(LatestFrameTest, AConsumerRacingAPublisherNeverSeesAMixedFrame) {
  for (const bool lending : {false, true}) {
    SCOPED_TRACE(lending);
    LatestFrame latest;
    PatternFrames frames;
    std::atomic<bool> done{false};
    std::thread publisher([&] {
      for (std::uint64_t k = 0; k < 600; ++k) {
        if (lending) {
          const auto pattern = frames.Frame(k);
          std::copy(pattern.begin(), pattern.end(), latest.Lend().Frame.begin());
          latest.Commit(std::int64_t(k));
        } else {
          Publish(latest, frames.Frame(k), std::int64_t(k));
        }
      }
      done = true;
    });
    int checked = 0;
    while (!done || checked == 0) {
      if (const auto acquired = latest.TryAcquire()) {
        const auto seed = PatternFrames::SeedOf(acquired->Frame);
        ASSERT_TRUE(seed.has_value()) << "a frame mixed two frames";
        EXPECT_EQ(*seed, acquired->Frame.UtcTicks() % 256) << "the time belongs to another frame";
        ++checked;
      }
    }
    publisher.join();
    EXPECT_GT(checked, 0);
  }
}

// A lent buffer is neither the newest frame nor the one held; its Commit makes it the newest with
// its time and count. Kept tells whether a buffer was last written through a Lend.
TEST(LatestFrameTest, ALentBufferBecomesTheNewestFrameOnCommitAndSaysWhetherItWasKept) {
  LatestFrame latest;
  PatternFrames frames;
  latest.Commit(1);  // nothing lent: nothing happens
  EXPECT_FALSE(latest.TryAcquire().has_value());
  std::vector<const std::uint8_t*> lent;
  for (std::uint64_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const auto held = latest.TryAcquire();
    const LentFrame buffer = latest.Lend();
    ASSERT_EQ(buffer.Frame.size(), kNv12FrameBytes);
    if (held) EXPECT_NE(buffer.Frame.data(), held->Frame.Luma().data());
    EXPECT_EQ(buffer.Kept, std::find(lent.begin(), lent.end(), buffer.Frame.data()) != lent.end());
    lent.push_back(buffer.Frame.data());
    const auto pattern = frames.Frame(k);
    std::copy(pattern.begin(), pattern.end(), buffer.Frame.begin());
    latest.Commit(std::int64_t(100 + k));
    const auto newest = latest.TryAcquire();
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->Frame.Luma().data(), buffer.Frame.data());
    EXPECT_EQ(PatternFrames::SeedOf(newest->Frame), int(k));
    EXPECT_EQ(newest->Frame.UtcTicks(), std::int64_t(100 + k));
    EXPECT_EQ(newest->Sequence, k + 1);
  }
  // A frame copied in overwrites a buffer: lent again, it is no longer kept.
  Publish(latest, frames.Frame(40), 200);
  const std::uint8_t* copiedInto = latest.TryAcquire()->Frame.Luma().data();
  Publish(latest, frames.Frame(41), 201);
  latest.TryAcquire();
  for (int i = 0; i < 3; ++i) {
    const LentFrame buffer = latest.Lend();
    if (buffer.Frame.data() == copiedInto) {
      EXPECT_FALSE(buffer.Kept);
      return;
    }
    latest.Commit(300 + i);
    latest.TryAcquire();
  }
  ADD_FAILURE() << "the buffer a frame was copied into was never lent";
}

}  // namespace
}  // namespace pelmorant
