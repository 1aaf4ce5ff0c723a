/*
 * Feeds interleaved stereo to a meter that reports one peak per completed window of frames, and
 * checks how windows fill across calls.
 */
#include "model/audio/LevelMeter.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

// Takes the meter by reference because an unfinished window lives on in it between calls.
std::vector<float> LevelsOf(LevelMeter& meter, const std::vector<float>& stereo) {
  std::vector<float> levels;
  meter.Add(stereo, [&](float peak) { levels.push_back(peak); });
  return levels;
}

TEST(LevelMeterTest, CallsBackOncePerCompletedWindow) {
  const struct {
    std::size_t Frames;
    std::size_t Levels;
  } cases[] = {{4800, 2}, {2399, 0}, {2400, 1}, {7199, 2}, {0, 0}};
  for (const auto& c : cases) {
    // A fresh meter for each case, or the 2,399 leftover frames would complete a window one frame
    // into the next case.
    LevelMeter meter(2400);
    EXPECT_EQ(LevelsOf(meter, std::vector<float>(2 * c.Frames, 0.1f)).size(), c.Levels) << c.Frames;
  }
}

TEST(LevelMeterTest, AWindowSpansCallsAndTakesTheLargestMagnitudeAtMostOne) {
  LevelMeter meter(3);
  // Two of three frames: no level yet, but the 0.5 from -0.5 is kept and becomes the window's peak
  // in the next call.
  EXPECT_TRUE(LevelsOf(meter, {0.1f, -0.5f, 0.2f, 0.3f}).empty());
  // The odd trailing sample is ignored.
  EXPECT_EQ(LevelsOf(meter, {0.0f, 0.25f, -3.0f}), std::vector<float>{0.5f});
  EXPECT_EQ(LevelsOf(meter, {0.0f, 0.0f, -3.0f, 0.0f, 0.0f, 0.1f}), std::vector<float>{1.0f});
  EXPECT_EQ(LevelMeter::Peak({}), 0.0f);
  EXPECT_EQ(LevelMeter::Peak(std::vector<float>{-0.75f, 0.5f}), 0.75f);
}

TEST(LevelMeterTest, AWindowHoldsAtLeastOneFrame) {
  testing::ExpectArgumentError<ArgumentOutOfRangeError>([] { LevelMeter meter(0); },
                                                        "A window holds at least one frame.", "windowFrames");
}

}  // namespace
}  // namespace pelmorant
