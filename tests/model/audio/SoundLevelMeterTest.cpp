/*
 * Tests a meter that keeps one root-mean-square level per window of 16-bit stereo. Add fills
 * windows, Close ends a part window, and Levels puts zeros in front for the time before the first
 * sample.
 */
#include "model/audio/SoundLevelMeter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using std::chrono::milliseconds;

TEST(SoundLevelMeterTest, LevelsBeginWithAZeroForEachWholeWindowBeforeTheFirstSample) {
  const struct {
    TimeSpan FirstSample;
    std::size_t Zeros;
  } cases[] = {
      {milliseconds(1500), 3}, {milliseconds(1499), 2}, {milliseconds(0), 0}, {milliseconds(-2000), 0}};
  for (const auto& c : cases) {
    SoundLevelMeter meter(milliseconds(500));
    meter.Add(std::vector<std::int16_t>(2 * 24'000, 16'384));
    std::vector<float> expected(c.Zeros, 0.0f);
    expected.push_back(0.5f);
    // 1,499 ms holds two whole windows of 500 ms, so the started third one adds no zero; a
    // negative time adds none either.
    EXPECT_EQ(meter.Levels(c.FirstSample), expected) << c.Zeros;
  }
}

TEST(SoundLevelMeterTest, EachWindowIsItsRootMeanSquareAndAPartWindowEndsTheList) {
  SoundLevelMeter meter(milliseconds(10));  // 480 frames, 960 samples
  std::vector<std::int16_t> samples(960, 0);
  for (std::size_t i = 0; i < samples.size(); i += 2) samples[i] = -32'768;  // left full scale, right silent
  meter.Add(samples);
  meter.Add(std::vector<std::int16_t>(100, 8'192));
  meter.Close();
  meter.Close();  // an empty window adds nothing
  // The first level is sqrt((1 + 0) / 2), about 0.707, over both channels. The part window is
  // averaged over its own 100 samples, giving 0.25; over the full 960 it would be about 0.08.
  EXPECT_EQ(meter.Levels(TimeSpan::zero()), (std::vector<float>{static_cast<float>(std::sqrt(0.5)), 0.25f}));
}

TEST(SoundLevelMeterTest, AWindowUnderAFrameIsOneFrameAndANegativeOneIsRefused) {
  SoundLevelMeter meter(TimeSpan::zero());
  meter.Add(std::vector<std::int16_t>{16'384, 16'384, -8'192, 8'192});
  // Zero ticks count as one for the leading zeros.
  EXPECT_EQ(meter.Levels(TimeSpan(2)), (std::vector<float>{0.0f, 0.0f, 0.5f, 0.25f}));
  testing::ExpectArgumentError<ArgumentOutOfRangeError>([] { SoundLevelMeter meter(TimeSpan(-1)); },
                                                        "The window cannot be negative.", "window");
  EXPECT_EQ(SoundLevelMeter::NotNegative(milliseconds(5)), milliseconds(5));
}

}  // namespace
}  // namespace pelmorant
