/*
 * Exercises a resampler that turns stereo packets of a given input rate into 48 kHz by linear
 * interpolation. An output frame needs the input frame to its right, so the newest one is held
 * back until the next packet and the output trails by a frame. Process carries that frame and its
 * position from packet to packet, and Reset drops both.
 */
#include "model/audio/LinearResampler.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

// `frames` frames whose left sample is their stream index / 65,536 and right its negative.
std::vector<float> Ramp(std::int64_t from, std::int64_t frames) {
  std::vector<float> stereo;
  for (std::int64_t i = from; i < from + frames; ++i) {
    // Division by a power of two is exact for these indices, so the pass-through test can compare
    // floats for equality.
    stereo.push_back(static_cast<float>(i) / 65'536.0f);
    stereo.push_back(-static_cast<float>(i) / 65'536.0f);
  }
  return stereo;
}

TEST(LinearResamplerTest, FortyFourPointOneKilohertzTrailsTheInputByOneFrame) {
  LinearResampler resampler(44'100);
  std::vector<float> output(2 * resampler.MaxOutputFrames(441));
  std::int64_t total = 0;
  for (int packet = 0; packet < 100; ++packet) {
    const std::int64_t written = resampler.Process(Ramp(packet * 441, 441), output);
    EXPECT_TRUE(written == 479 || written == 480) << packet << ": " << written;
    total += written;
  }
  // 44,100 input frames span 48,000 output frames, but output frame 47,999 lies at 47,999 x
  // 0.91875 = 44,099.08, past the last input frame 44,099, so it waits.
  EXPECT_EQ(total, 47'999);
  EXPECT_EQ(resampler.Produced(), 47'999);
  EXPECT_EQ(resampler.Consumed(), 44'100);
}

TEST(LinearResamplerTest, FortyEightKilohertzPassesThroughUnchanged) {
  LinearResampler resampler(48'000);
  std::vector<float> output(2 * 482);
  for (int packet = 0; packet < 3; ++packet) {
    const std::vector<float> input = Ramp(packet * 480, 480);
    const std::int64_t written = resampler.Process(input, output);
    ASSERT_EQ(written, packet == 0 ? 479 : 480) << packet;
    // Output frame n is input frame n, exactly.
    const std::int64_t firstFrame = packet == 0 ? 0 : packet * 480 - 1;
    const std::vector<float> expected = Ramp(firstFrame, written);
    EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 2 * written), expected) << packet;
  }
}

TEST(LinearResamplerTest, InterpolatesBetweenNeighboursAcrossPackets) {
  LinearResampler resampler(24'000);  // every output frame halfway or on an input frame
  std::vector<float> output(2 * 8);
  // The step is half an input frame: positions 0 and 0.5 have a right neighbour, position 1 does
  // not yet.
  ASSERT_EQ(resampler.Process(std::vector<float>{0.0f, 0.0f, 1.0f, -1.0f}, output), 2);
  EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 4), (std::vector<float>{0.0f, 0.0f, 0.5f, -0.5f}));
  // The first frame of the next packet is the right neighbour of the remembered last one.
  ASSERT_EQ(resampler.Process(std::vector<float>{0.5f, 0.5f}, output), 2);
  EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 4), (std::vector<float>{1.0f, -1.0f, 0.75f, -0.25f}));
  // Reset starts counting afresh with the next packet.
  resampler.Reset();
  // A single frame has no right neighbour. Without the reset the held frame would have let two
  // more out.
  ASSERT_EQ(resampler.Process(std::vector<float>{1.0f, 1.0f}, output), 0);
  EXPECT_EQ(resampler.Produced(), 0);
  EXPECT_EQ(resampler.Consumed(), 1);
}

TEST(LinearResamplerTest, RefusesAnOutputWithoutRoomAndARateOfZero) {
  LinearResampler resampler(48'000);
  std::vector<float> output(2 * 100);
  // 479 frames are due from these 480, and 100 fit.
  testing::ExpectArgumentError([&] { resampler.Process(Ramp(0, 480), output); },
                               "The output holds 100 frames; more are due.", "output");
  testing::ExpectArgumentError<ArgumentOutOfRangeError>([] { LinearResampler resampler(0); },
                                                        "The input rate must be greater than zero.", "inputRate");
}

TEST(LinearResamplerTest, MaxOutputFramesCoversAPacket) {
  // A 10 ms packet makes 480 output frames at these rates; the bound leaves two to spare.
  EXPECT_EQ(LinearResampler(44'100).MaxOutputFrames(441), 482);
  EXPECT_EQ(LinearResampler(48'000).MaxOutputFrames(480), 482);
  EXPECT_EQ(LinearResampler(8'000).MaxOutputFrames(80), 482);
  EXPECT_EQ(LinearResampler(44'100).MaxOutputFrames(0), 0);
  EXPECT_EQ(LinearResampler(44'100).MaxOutputFrames(-5), 0);
}

}  // namespace
}  // namespace pelmorant
