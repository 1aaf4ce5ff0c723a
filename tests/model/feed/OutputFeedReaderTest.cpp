#include "model/feed/OutputFeedReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "model/feed/OutputFeedLayout.h"
#include "model/feed/OutputFeedWriter.h"
#include "support/ArgumentErrors.h"
#include "support/PatternFrames.h"

namespace pelmorant {
namespace {

using namespace OutputFeedLayout;
using testing::ExpectArgumentError;
using testing::PatternFrames;

constexpr std::int64_t kNow = 638'000'000'000'000'000;
constexpr std::uint8_t kUntouched = 0xA5;

// An initialised section in memory holding pattern frame `seed` with `timestamp`.
std::vector<std::uint8_t> SectionWith(std::uint8_t seed, std::int64_t timestamp) {
  static const PatternFrames frames;
  std::vector<std::uint8_t> section(kSectionBytes);
  OutputFeedWriter::Initialize(section);
  const auto frame = frames.Frame(seed);
  OutputFeedWriter::WriteFrame(section, Nv12View::FromFrame(frame, timestamp));
  return section;
}

TEST(OutputFeedReaderTest, CopiesTheFrameAtTheDestinationPitch) {
  const auto section = SectionWith(77, kNow);
  for (const int pitch : {1920, 1921, 2600}) {
    std::vector<std::uint8_t> destination(std::size_t(pitch) * 1619 + 1920, kUntouched);
    EXPECT_EQ(OutputFeedReader::Read(section, destination, pitch, kNow), FrameReadStatus::Fresh);
    EXPECT_EQ(PatternFrames::SeedOf(destination, pitch), 77) << "pitch " << pitch;
  }
}

TEST(OutputFeedReaderTest, FreshnessIsHalfASecondEitherWay) {
  struct Case {
    std::int64_t timestamp, now;
    FrameReadStatus status;
  };
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {kNow, kNow, FrameReadStatus::Fresh},
      {kNow - 5'000'000, kNow, FrameReadStatus::Fresh},
      {kNow + 5'000'000, kNow, FrameReadStatus::Fresh},
      {kNow - 5'000'001, kNow, FrameReadStatus::Stale},
      {kNow + 5'000'001, kNow, FrameReadStatus::Stale},
      {0, kNow, FrameReadStatus::Stale},
      {kMin, kMin + 3, FrameReadStatus::Fresh},
      {kMax, kMin + 3, FrameReadStatus::Stale},
      {kMax, kMax - 3, FrameReadStatus::Fresh},
      {kMin, kMax - 3, FrameReadStatus::Stale},
  };
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  for (const auto& c : cases) {
    EXPECT_EQ(OutputFeedReader::Read(SectionWith(1, c.timestamp), destination, 1920, c.now), c.status)
        << c.timestamp << " at " << c.now;
    EXPECT_EQ(OutputFeedReader::IsWithinMaxAge(c.timestamp, c.now), c.status == FrameReadStatus::Fresh);
  }
}

TEST(OutputFeedReaderTest, ANewSectionIsStaleNotFresh) {
  std::vector<std::uint8_t> section(kSectionBytes);
  OutputFeedWriter::Initialize(section);
  std::vector<std::uint8_t> destination(kNv12FrameBytes, kUntouched);
  EXPECT_EQ(OutputFeedReader::Read(section, destination, 1920, kNow), FrameReadStatus::Stale);
  EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](auto b) { return b == 0; }));
}

TEST(OutputFeedReaderTest, NoSectionIsNoBufferAndLeavesTheDestinationAlone) {
  std::vector<std::uint8_t> destination(kNv12FrameBytes, kUntouched);
  EXPECT_EQ(OutputFeedReader::Read({}, destination, 1920, kNow), FrameReadStatus::NoBuffer);
  EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](auto b) { return b == kUntouched; }));
}

TEST(OutputFeedReaderTest, AnythingButAFeedHeaderIsInvalid) {
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  const auto good = SectionWith(3, kNow);
  const std::vector<std::uint8_t> shortSection(good.begin(), good.end() - 1);
  EXPECT_EQ(OutputFeedReader::Read(shortSection, destination, 1920, kNow), FrameReadStatus::Invalid);
  for (const std::size_t offset : {kMagicOffset, kVersionOffset, kWidthOffset, kHeightOffset, kFourCcOffset}) {
    auto bad = good;
    bad[offset + 1] ^= 0x40;
    EXPECT_EQ(OutputFeedReader::Read(bad, destination, 1920, kNow), FrameReadStatus::Invalid) << "offset " << offset;
  }
  // The reserved words play no part.
  auto reserved = good;
  reserved[20] = 0xFF, reserved[40] = 0xFF, reserved[63] = 0xFF;
  EXPECT_EQ(OutputFeedReader::Read(reserved, destination, 1920, kNow), FrameReadStatus::Fresh);
}

TEST(OutputFeedReaderTest, TheDestinationIsCheckedBeforeAnythingElse) {
  std::vector<std::uint8_t> shortDestination(kNv12FrameBytes - 1), destination(kNv12FrameBytes);
  for (const auto& mapping : {std::vector<std::uint8_t>{}, SectionWith(4, kNow)}) {
    ExpectArgumentError([&] { OutputFeedReader::Read(mapping, shortDestination, 1920, kNow); },
                        "Destination is too small for one frame at this pitch.", "destination");
    ExpectArgumentError([&] { OutputFeedReader::Read(mapping, destination, 1919, kNow); },
                        "Pitch must be at least 1920.", "destinationPitch");
  }
}

TEST(OutputFeedReaderTest, AWriteInProgressCallsTheWaitOnceAndFailsIfItIsStillInProgress) {
  auto section = SectionWith(5, kNow);
  std::uint64_t counter;
  std::memcpy(&counter, section.data() + kSequenceOffset, 8);
  const std::uint64_t odd = counter + 1;
  std::memcpy(section.data() + kSequenceOffset, &odd, 8);

  std::vector<std::uint8_t> destination(kNv12FrameBytes, kUntouched);
  int waits = 0;
  EXPECT_EQ(OutputFeedReader::Read(section, destination, 1920, kNow, [&] { ++waits; }), FrameReadStatus::Invalid);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](auto b) { return b == kUntouched; }));
  EXPECT_EQ(OutputFeedReader::Read(section, destination, 1920, kNow), FrameReadStatus::Invalid);

  // A writer that finishes while the reader waits: the second attempt copies its frame.
  const std::uint64_t done = counter + 2;
  EXPECT_EQ(OutputFeedReader::Read(section, destination, 1920, kNow,
                                   [&] { std::memcpy(section.data() + kSequenceOffset, &done, 8); }),
            FrameReadStatus::Fresh);
  EXPECT_EQ(PatternFrames::SeedOf(destination), 5);
}

TEST(OutputFeedReaderTest, AStableFrameNeverCallsTheWait) {
  const auto section = SectionWith(6, kNow);
  std::vector<std::uint8_t> destination(kNv12FrameBytes);
  int waits = 0;
  EXPECT_EQ(OutputFeedReader::Read(section, destination, 1920, kNow, [&] { ++waits; }), FrameReadStatus::Fresh);
  EXPECT_EQ(waits, 0);
}

}  // namespace
}  // namespace pelmorant
