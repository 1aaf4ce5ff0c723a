// The Output Feed between two processes: a forked child writes through the section that the
// parent created, and the parent reads the way the camera media source does, through its own
// read-only mapping of the section opened by name, relying on the sequence counter alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <vector>

#include "engine/feed/OutputFeedSection.h"
#include "model/feed/MappedOutputFeed.h"
#include "model/feed/OutputFeedLayout.h"
#include "model/feed/OutputFeedName.h"
#include "model/feed/OutputFeedReader.h"
#include "model/time/Clocks.h"
#include "platform/timing/WaitableTimer.h"
#include "support/ForkedFeedWriter.h"
#include "support/PatternFrames.h"

namespace pelmorant {
namespace {

using testing::ForkedWriter;
using testing::PatternFrames;

// The camera media source's end: the section opened read-only by name, mapped on its own.
struct OutsideReader {
  std::optional<MappedOutputFeed> feed;
  explicit OutsideReader(const std::string& name) {
    if (auto section = SharedSection::Open(name, SharedAccess::ReadOnly)) {
      feed.emplace(std::move(*section), SharedAccess::ReadOnly);
    }
  }
  std::span<const std::uint8_t> Mapping() const { return feed ? feed->Span() : std::span<std::uint8_t>(); }
};

// A new section, a child writing into it and a reader of it in this process.
struct TwoProcesses {
  std::string name = OutputFeedName::New();
  std::unique_ptr<OutputFeedSection> section = OutputFeedSection::Create(name);
  PatternFrames frames;
  ForkedWriter writer;
  OutsideReader reader;

  explicit TwoProcesses(ForkedWriter::Pace pace) : writer(*section, frames, pace), reader(name) {}
  bool Running() const { return writer.Started() && reader.feed.has_value(); }
};

TEST(OutputFeedCrossProcessTest, AReaderInAnotherProcessGetsWholeFreshFramesThenStaleThenNoBuffer) {
  TwoProcesses feed(ForkedWriter::Pace::ThirtyPerSecond);
  ASSERT_TRUE(feed.Running());
  const OutsideReader& reader = feed.reader;
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  // As the camera media source does: wait half a millisecond for a writer caught mid-frame.
  WaitableTimer timer;
  const auto waitForWriter = [&] { timer.Wait(5'000); };
  std::set<std::uint8_t> seeds;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seeds.size() < 10 && std::chrono::steady_clock::now() < deadline) {
    const auto status = OutputFeedReader::Read(reader.Mapping(), destination, 1920, UtcNowTicks(), waitForWriter);
    ASSERT_NE(status, FrameReadStatus::NoBuffer);
    ASSERT_NE(status, FrameReadStatus::Stale);
    if (status == FrameReadStatus::Fresh) {
      const auto seed = PatternFrames::SeedOf(destination);
      ASSERT_TRUE(seed.has_value()) << "a Fresh frame mixed two frames";
      seeds.insert(*seed);
    }
    timer.Wait(100'000);
  }
  EXPECT_GE(seeds.size(), 10u);

  // Once the writer has stopped, a reader clock more than half a second on finds the last frame stale.
  feed.writer.Stop();
  EXPECT_EQ(OutputFeedReader::Read(reader.Mapping(), destination, 1920, UtcNowTicks() + 5'000'001),
            FrameReadStatus::Stale);
  EXPECT_TRUE(PatternFrames::SeedOf(destination).has_value());

  // A damaged header is Invalid.
  {
    auto scribbler = SharedSection::Open(feed.name, SharedAccess::ReadWrite);
    ASSERT_TRUE(scribbler.has_value());
    const SharedView view = scribbler->Map(OutputFeedLayout::kSectionBytes, SharedAccess::ReadWrite);
    view.Bytes()[OutputFeedLayout::kMagicOffset] ^= 0xFF;
    EXPECT_EQ(OutputFeedReader::Read(reader.Mapping(), destination, 1920, UtcNowTicks()), FrameReadStatus::Invalid);
    view.Bytes()[OutputFeedLayout::kMagicOffset] ^= 0xFF;
  }

  // After the application disposes the section, a new opening finds nothing.
  feed.section->Dispose();
  const OutsideReader reopened(feed.name);
  EXPECT_FALSE(reopened.feed.has_value());
  EXPECT_EQ(OutputFeedReader::Read(reopened.Mapping(), destination, 1920, UtcNowTicks()), FrameReadStatus::NoBuffer);
}

TEST(OutputFeedCrossProcessTest, AReaderRacingTheWriterNeverAcceptsATornFrame) {
  TwoProcesses feed(ForkedWriter::Pace::Bursts);
  ASSERT_TRUE(feed.Running());
  const OutsideReader& reader = feed.reader;

  std::vector<std::uint8_t> destination(kNv12FrameBytes), unguarded(kNv12FrameBytes);
  int accepted = 0, refused = 0, unguardedTears = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < 300 && std::chrono::steady_clock::now() < deadline; ++i) {
    const auto status = OutputFeedReader::Read(reader.Mapping(), destination, 1920, UtcNowTicks());
    if (status == FrameReadStatus::Invalid) {
      ++refused;
    } else {
      ASSERT_TRUE(PatternFrames::SeedOf(destination).has_value()) << "accepted a torn frame";
      ++accepted;
    }
    // The same copy without the counter's protection shows that writes really overlap the reads.
    std::memcpy(unguarded.data(), reader.Mapping().data() + OutputFeedLayout::kHeaderBytes, kNv12FrameBytes);
    unguardedTears += !PatternFrames::SeedOf(unguarded).has_value();
  }
  feed.writer.Stop();
  EXPECT_GT(unguardedTears, 0) << "no copy overlapped a write, so the race proved nothing";
  EXPECT_GT(accepted, 0) << "no read got a frame between the bursts";
  std::printf("racing reads: %d accepted, %d refused as torn twice, %d unguarded copies torn\n", accepted, refused,
              unguardedTears);
}

}  // namespace
}  // namespace pelmorant
