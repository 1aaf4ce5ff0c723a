/*
 * Checks the conversion of raw little-endian PCM bytes into interleaved float stereo. ToStereo
 * cuts the bytes into frames by channel count and encoding, and Sample decodes a single value,
 * with integers scaled so that the most negative one is -1.
 */
#include "model/audio/PcmConverter.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the lowest byte first whatever the host's byte order, as the converter reads it.
void AppendFloat(Bytes& bytes, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

TEST(PcmConverterTest, ToStereoDoublesMonoAndKeepsTheFirstTwoChannels) {
  // -9 marks the floats that the one mono frame must leave alone.
  std::vector<float> stereo(4, -9.0f);
  // 0x4000 is 16,384, and 16,384 / 32,768 = 0.5.
  EXPECT_EQ(PcmConverter::ToStereo(Bytes{0x00, 0x40}, {48'000, 1, SampleEncoding::Int16}, stereo), 1);
  EXPECT_EQ(stereo, (std::vector<float>{0.5f, 0.5f, -9.0f, -9.0f}));

  Bytes six;
  for (int frame = 0; frame < 2; ++frame) {
    for (int channel = 0; channel < 6; ++channel) AppendFloat(six, static_cast<float>(frame * 10 + channel));
  }
  six.push_back(0xFF);  // part of a frame: ignored
  EXPECT_EQ(PcmConverter::ToStereo(six, {48'000, 6, SampleEncoding::Float32}, stereo), 2);
  EXPECT_EQ(stereo, (std::vector<float>{0.0f, 1.0f, 10.0f, 11.0f}));
}

// Divisors are powers of two, so the results can be compared exactly. A 24-bit value has to be
// sign-extended from its third byte: 0xC00000 is -4,194,304, which divided by 8,388,608 gives
// -0.5. Floats pass unscaled and unclamped, as 1.5 shows.
TEST(PcmConverterTest, SampleReadsEachEncodingLittleEndianToFullScaleOne) {
  const struct {
    Bytes In;
    SampleEncoding Encoding;
    float Expected;
  } cases[] = {
      {{0x00, 0x40}, SampleEncoding::Int16, 0.5f},
      {{0x00, 0x80}, SampleEncoding::Int16, -1.0f},
      {{0xFF, 0x7F}, SampleEncoding::Int16, 32'767.0f / 32'768.0f},
      {{0x00, 0x00, 0xC0}, SampleEncoding::Int24, -0.5f},
      {{0x00, 0x00, 0x40}, SampleEncoding::Int24, 0.5f},
      {{0xFF, 0xFF, 0xFF}, SampleEncoding::Int24, -1.0f / 8'388'608.0f},
      {{0x00, 0x00, 0x00, 0x80}, SampleEncoding::Int32, -1.0f},
      {{0x00, 0x00, 0x00, 0x20}, SampleEncoding::Int32, 0.25f},
      {{0x00, 0x00, 0xC0, 0x3F}, SampleEncoding::Float32, 1.5f},
  };
  for (const auto& c : cases) EXPECT_EQ(PcmConverter::Sample(c.In, c.Encoding), c.Expected);
}

TEST(PcmConverterTest, RefusesAFormatWithoutChannelsAShortOutputAndAShortSample) {
  std::vector<float> stereo(3);
  // Without channels a frame has no bytes, so no frame count follows from the 8 given.
  testing::ExpectArgumentError([&] { PcmConverter::ToStereo(Bytes(8), {48'000, 0, SampleEncoding::Int16}, stereo); },
                               "A format needs at least one channel, not 0.", "format");
  // Two channels of 2 bytes make 4-byte frames, so 8 bytes are 2 frames.
  testing::ExpectArgumentError([&] { PcmConverter::ToStereo(Bytes(8), {48'000, 2, SampleEncoding::Int16}, stereo); },
                               "2 frames need 4 floats; got 3.", "stereo");
  testing::ExpectArgumentError([] { PcmConverter::Sample(Bytes{1, 2}, SampleEncoding::Int24); },
                               "A sample needs 3 bytes; got 2.", "bytes");
}

TEST(PcmConverterTest, FormatsDescribeThemselves) {
  EXPECT_EQ((PcmFormat{48'000, 2, SampleEncoding::Float32}).ToString(), "48000 Hz, 2 ch, Float32");
  EXPECT_EQ((PcmFormat{44'100, 1, SampleEncoding::Int24}).ToString(), "44100 Hz, 1 ch, Int24");
  // Rate and channels are zero to show that the sample size depends on the encoding alone.
  EXPECT_EQ((PcmFormat{0, 0, SampleEncoding::Int16}).BytesPerSample(), 2);
  EXPECT_EQ((PcmFormat{0, 0, SampleEncoding::Int24}).BytesPerSample(), 3);
  EXPECT_EQ((PcmFormat{0, 0, SampleEncoding::Int32}).BytesPerSample(), 4);
  EXPECT_EQ((PcmFormat{0, 0, SampleEncoding::Float32}).BytesPerSample(), 4);
}

}  // namespace
}  // namespace pelmorant
