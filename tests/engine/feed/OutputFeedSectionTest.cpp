#include "engine/feed/OutputFeedSection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "model/feed/OutputFeedLayout.h"
#include "model/feed/OutputFeedName.h"
#include "model/feed/OutputFeedReader.h"
#include "platform/core/PlatformError.h"
#include "support/ArgumentErrors.h"
#include "support/PatternFrames.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using testing::PatternFrames;

constexpr std::int64_t kNow = 638'000'000'000'000'000;
constexpr std::uint8_t kUntouched = 0xA5;

// A section whose reading clock the test sets.
struct ClockedSection {
  std::string name = OutputFeedName::New();
  std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(kNow);
  std::unique_ptr<OutputFeedSection> section = OutputFeedSection::Create(name, [now = now] { return now->load(); });
};

// What another process sees: the section opened read-only by name and mapped on its own.
std::vector<std::uint8_t> BytesSeenOutside(const std::string& name) {
  auto opened = SharedSection::Open(name, SharedAccess::ReadOnly);
  if (!opened) return {};
  MappedOutputFeed view(std::move(*opened), SharedAccess::ReadOnly);
  return std::vector<std::uint8_t>(view.Span().begin(), view.Span().end());
}

TEST(OutputFeedSectionTest, RefusesNamesThatAreNotOutputFeedNames) {
  for (const std::string name :
       {"Pelmorant.OutputFeed.0123456789ABCDEF0123456789abcdef", "Pelmorant.OutputFeed.0123456789abcdef0123456789abcde",
        "Pelmorant.OutputFeed.0123456789abcdef0123456789abcdef0",
        "Pelmorant.Feed.0123456789abcdef0123456789abcdef012345", ""}) {
    ExpectArgumentError([&] { OutputFeedSection::Create(name); }, "Not an Output Feed name: \"" + name + "\".",
                        "sectionName");
  }
}

TEST(OutputFeedSectionTest, ANewSectionIsOwnerOnlyAndReadsStaleUntilTheFirstFrame) {
  ClockedSection feed;
  EXPECT_EQ(feed.section->Path(), "/" + feed.name);
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + feed.name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 3'110'464);

  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::Stale);

  const PatternFrames frames;
  feed.section->Write(frames.Frame(9), kNow - 100);
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::Fresh);
  EXPECT_EQ(PatternFrames::SeedOf(destination), 9);
  feed.now->store(kNow - 100 + 5'000'001);
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::Stale);
}

TEST(OutputFeedSectionTest, WritesOfPlanesAtTheirPitchesReachOtherProcesses) {
  ClockedSection feed;
  const PatternFrames frames;
  const auto frame = frames.Frame(21);
  std::vector<std::uint8_t> luma(2000 * 1079 + 1920), chroma(1930 * 539 + 1920);
  for (int r = 0; r < 1080; ++r) std::copy_n(&frame[1920 * r], 1920, &luma[2000 * r]);
  for (int r = 0; r < 540; ++r) std::copy_n(&frame[kNv12LumaBytes + 1920 * r], 1920, &chroma[1930 * r]);
  feed.section->Write(Nv12View(luma, 2000, chroma, 1930, kNv12Width, kNv12Height, kNow));

  const auto outside = BytesSeenOutside(feed.name);
  ASSERT_EQ(outside.size(), OutputFeedLayout::kSectionBytes);
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  EXPECT_EQ(OutputFeedReader::Read(outside, destination, 1920, kNow), FrameReadStatus::Fresh);
  EXPECT_EQ(PatternFrames::SeedOf(destination), 21);
}

TEST(OutputFeedSectionTest, TheContiguousFormSplitsAtTheLumaPlane) {
  ClockedSection feed;
  const PatternFrames frames;
  const auto frame = frames.Frame(3);
  feed.section->Write(frame, kNow);
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { feed.section->Write(frame.first(2'073'599), kNow); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "frame");
  for (const std::size_t length : {std::size_t{2'073'600}, std::size_t{3'110'399}}) {
    ExpectArgumentError([&] { feed.section->Write(frame.first(length), kNow); },
                        "Plane needs stride >= 1920 and 540 rows.", "chroma");
  }
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::Fresh);
  EXPECT_EQ(PatternFrames::SeedOf(destination), 3);
}

TEST(OutputFeedSectionTest, AFrameFilledInPlaceIsHiddenFromOtherProcessesUntilPublished) {
  ClockedSection feed;
  const PatternFrames frames;
  feed.section->Write(frames.Frame(5), kNow);
  const auto frame = frames.Frame(6);
  std::vector<std::uint8_t> outside(kNv12FrameBytes);
  feed.section->WriteInPlace(kNow + 1, [&](std::span<std::uint8_t> target) {
    ASSERT_EQ(target.size(), kNv12FrameBytes);
    std::copy(frame.begin(), frame.begin() + 1000, target.begin());
    EXPECT_EQ(OutputFeedReader::Read(BytesSeenOutside(feed.name), outside, 1920, kNow), FrameReadStatus::Invalid);
    std::copy(frame.begin() + 1000, frame.end(), target.begin() + 1000);
  });
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  EXPECT_EQ(OutputFeedReader::Read(BytesSeenOutside(feed.name), destination, 1920, kNow), FrameReadStatus::Fresh);
  EXPECT_TRUE(std::ranges::equal(destination, frame));
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::Fresh);
  EXPECT_TRUE(std::ranges::equal(destination, frame));
  const auto published = BytesSeenOutside(feed.name);
  std::int64_t timestamp;
  std::memcpy(&timestamp, published.data() + OutputFeedLayout::kTimestampOffset, sizeof timestamp);
  EXPECT_EQ(timestamp, kNow + 1);

  feed.section->Close();
  bool filled = false;
  feed.section->WriteInPlace(kNow + 2, [&](std::span<std::uint8_t>) { filled = true; });
  EXPECT_FALSE(filled);
  EXPECT_EQ(BytesSeenOutside(feed.name), published);
}

TEST(OutputFeedSectionTest, AnExistingNameIsRefusedAndTheFirstSectionKeepsWorking) {
  ClockedSection feed;
  try {
    OutputFeedSection::Create(feed.name);
    ADD_FAILURE() << "created twice";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "The Output Feed section already exists under this run's random name; it was not created by this "
                 "Pelmorant and is never used.");
  }
  const PatternFrames frames;
  feed.section->Write(frames.Frame(44), kNow);
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::Fresh);
  EXPECT_EQ(PatternFrames::SeedOf(destination), 44);
}

TEST(OutputFeedSectionTest, AfterCloseWritesAreIgnoredAndReadsGiveNoBuffer) {
  ClockedSection feed;
  const PatternFrames frames;
  feed.section->Write(frames.Frame(1), kNow);
  feed.section->Close();
  const auto before = BytesSeenOutside(feed.name);
  feed.section->Write(frames.Frame(2), kNow);
  EXPECT_EQ(BytesSeenOutside(feed.name), before);

  std::vector<std::uint8_t> destination(kNv12FrameBytes, kUntouched);
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::NoBuffer);
  EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](auto b) { return b == kUntouched; }));
  // Another process still finds the last frame, which ages.
  std::vector<std::uint8_t> outside(kNv12FrameBytes);
  EXPECT_EQ(OutputFeedReader::Read(before, outside, 1920, kNow + 5'000'001), FrameReadStatus::Stale);
  EXPECT_EQ(PatternFrames::SeedOf(outside), 1);
}

TEST(OutputFeedSectionTest, DisposeRemovesTheSectionOnce) {
  ClockedSection feed;
  feed.section->Dispose();
  EXPECT_FALSE(SharedSection::Open(feed.name, SharedAccess::ReadOnly).has_value());
  feed.section->Dispose();
  const PatternFrames frames;
  feed.section->Write(frames.Frame(1), kNow);
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  EXPECT_EQ(feed.section->Read(destination), FrameReadStatus::NoBuffer);
  // The name is free again for a new run.
  EXPECT_NE(OutputFeedSection::Create(feed.name), nullptr);
}

}  // namespace
}  // namespace pelmorant
