#include "model/feed/OutputFeedWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/feed/OutputFeedLayout.h"
#include "model/frames/Nv12View.h"
#include "support/ArgumentErrors.h"
#include "support/Nv12Planes.h"
#include "support/PatternFrames.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

using namespace OutputFeedLayout;
using testing::ExpectArgumentError;
using testing::PatternFrames;
using testing::Planes1080p;
using testing::RandomBytes;

std::uint64_t Counter(const std::vector<std::uint8_t>& section) {
  std::uint64_t value;
  std::memcpy(&value, section.data() + kSequenceOffset, 8);
  return value;
}

void SetCounter(std::vector<std::uint8_t>& section, std::uint64_t value) {
  std::memcpy(section.data() + kSequenceOffset, &value, 8);
}

std::int64_t TimestampOf(const std::vector<std::uint8_t>& section) {
  std::int64_t value;
  std::memcpy(&value, section.data() + kTimestampOffset, 8);
  return value;
}

TEST(OutputFeedWriterTest, InitializeWritesOnlyTheFixedFieldsAndEvensTheCounter) {
  for (const std::uint64_t counter : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{12}}) {
    auto section = RandomBytes(kSectionBytes, 40);
    SetCounter(section, counter);
    const auto before = section;
    OutputFeedWriter::Initialize(section);
    EXPECT_EQ(std::memcmp(section.data(), "LMCF\x01\0\0\0\x80\x07\0\0\x38\x04\0\0NV12", 20), 0);
    EXPECT_EQ(Counter(section), counter % 2 ? counter + 1 : counter);
    // Reserved words, timestamp and frame keep their bytes.
    EXPECT_TRUE(std::equal(before.begin() + 20, before.begin() + 24, section.begin() + 20));
    EXPECT_TRUE(std::equal(before.begin() + 32, before.end(), section.begin() + 32));
  }
}

TEST(OutputFeedWriterTest, EachFrameAdvancesTheCounterByTwoAndLandsAtPitch1920) {
  const PatternFrames frames;
  for (const int stride : {1920, 1921, 2051}) {
    std::vector<std::uint8_t> section(kSectionBytes);
    OutputFeedWriter::Initialize(section);
    for (std::uint64_t k = 1; k <= 3; ++k) {
      // Planes at `stride`: row r of the pattern frame at r x stride.
      std::vector<std::uint8_t> luma(std::size_t(stride) * 1079 + 1920), chroma(std::size_t(stride) * 539 + 1920);
      const auto frame = frames.Frame(k);
      for (int r = 0; r < 1080; ++r) std::memcpy(&luma[std::size_t(stride) * r], &frame[1920 * r], 1920);
      for (int r = 0; r < 540; ++r)
        std::memcpy(&chroma[std::size_t(stride) * r], &frame[kNv12LumaBytes + 1920 * r], 1920);
      OutputFeedWriter::WriteFrame(section, Planes1080p(luma, stride, chroma, stride, 1000 + k));
      EXPECT_EQ(Counter(section), 2 * k);
      EXPECT_EQ(TimestampOf(section), std::int64_t(1000 + k));
      EXPECT_TRUE(std::equal(frame.begin(), frame.end(), section.begin() + kHeaderBytes)) << "stride " << stride;
    }
  }
}

TEST(OutputFeedWriterTest, AWriteAfterAnOddCounterStartsAtTheNextEvenValue) {
  std::vector<std::uint8_t> section(kSectionBytes);
  OutputFeedWriter::Initialize(section);
  SetCounter(section, 5);
  const PatternFrames frames;
  const auto frame = frames.Frame(0);
  OutputFeedWriter::WriteFrame(section, Nv12View::FromFrame(frame, 1));
  EXPECT_EQ(Counter(section), 8u);
}

TEST(OutputFeedWriterTest, AFrameFilledInPlaceIsOddWhileBeingWrittenAndPublishedWithItsTime) {
  std::vector<std::uint8_t> section(kSectionBytes);
  OutputFeedWriter::Initialize(section);
  SetCounter(section, 5);
  const PatternFrames frames;
  const auto frame = frames.Frame(6);
  const std::span<std::uint8_t> target = OutputFeedWriter::BeginFrame(section);
  EXPECT_EQ(target.data(), section.data() + kHeaderBytes);
  EXPECT_EQ(target.size(), kNv12FrameBytes);
  EXPECT_EQ(Counter(section), 7u);
  std::copy(frame.begin(), frame.end(), target.begin());
  OutputFeedWriter::EndFrame(section, 1234);
  EXPECT_EQ(Counter(section), 8u);
  EXPECT_EQ(TimestampOf(section), 1234);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), section.begin() + kHeaderBytes));
  OutputFeedWriter::BeginFrame(section);
  EXPECT_EQ(Counter(section), 9u);
  OutputFeedWriter::EndFrame(section, 1235);
  EXPECT_EQ(Counter(section), 10u);
  std::vector<std::uint8_t> small(kSectionBytes - 1);
  ExpectArgumentError([&] { OutputFeedWriter::BeginFrame(small); }, "Mapping must be at least 3110464 bytes.",
                      "mapping");
}

TEST(OutputFeedWriterTest, RefusesShortMappingsAndPlanesWithoutTouchingTheSection) {
  const std::vector<std::uint8_t> luma(1920 * 1080), chroma(1920 * 540);
  std::vector<std::uint8_t> shortSection(kSectionBytes - 1);
  ExpectArgumentError([&] { OutputFeedWriter::Initialize(shortSection); }, "Mapping must be at least 3110464 bytes.",
                      "mapping");
  ExpectArgumentError([&] { OutputFeedWriter::WriteFrame(shortSection, Planes1080p(luma, 1920, chroma, 1920, 1)); },
                      "Mapping must be at least 3110464 bytes.", "mapping");

  std::vector<std::uint8_t> section(kSectionBytes);
  OutputFeedWriter::Initialize(section);
  const auto before = section;
  const std::vector<std::uint8_t> shortLuma(1920 * 1080 - 1), shortChroma(1920 * 540 - 1);
  const std::vector<std::uint8_t> wideLuma(2000 * 1079 + 1919);
  struct Case {
    const std::vector<std::uint8_t>& luma;
    int lumaStride;
    const std::vector<std::uint8_t>& chroma;
    int chromaStride;
    const char* message;
    const char* parameter;
  };
  const Case cases[] = {
      {shortLuma, 1920, chroma, 1920, "Plane needs stride >= 1920 and 1080 rows.", "luma"},
      {luma, 1919, chroma, 1920, "Plane needs stride >= 1920 and 1080 rows.", "luma"},
      {wideLuma, 2000, chroma, 1920, "Plane needs stride >= 1920 and 1080 rows.", "luma"},
      {luma, 1920, shortChroma, 1920, "Plane needs stride >= 1920 and 540 rows.", "chroma"},
      {luma, 1920, chroma, 1921, "Plane needs stride >= 1920 and 540 rows.", "chroma"},
      {shortLuma, 1920, shortChroma, 1920, "Plane needs stride >= 1920 and 1080 rows.", "luma"},
  };
  ExpectArgumentError(
      [&] { OutputFeedWriter::WriteFrame(section, Nv12View::Unchecked(luma, 1280, chroma, 1280, 1280, 720)); },
      "The Output Feed takes 1920x1080 frames, not 1280x720.", "frame");
  for (const auto& c : cases) {
    ExpectArgumentError(
        [&] { OutputFeedWriter::WriteFrame(section, Planes1080p(c.luma, c.lumaStride, c.chroma, c.chromaStride, 1)); },
        c.message, c.parameter);
  }
  EXPECT_EQ(section, before);
}

}  // namespace
}  // namespace pelmorant
