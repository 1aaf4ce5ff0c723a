#include "engine/live/SyntheticLiveSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/live/LiveFrames.h"
#include "engine/live/SyntheticPattern.h"
#include "engine/live/SyntheticPatternReading.h"
#include "model/frames/Nv12Frame.h"
#include "support/IsolatedFontSettings.h"

namespace pelmorant {
namespace {

using testing::BarColumn;
using testing::LiveFrames;
using testing::SquaresNumber;

class SyntheticLiveSourceTest : public ::testing::Test {
 protected:
  testing::IsolatedFontSettings fonts_;
};

TEST_F(SyntheticLiveSourceTest, ThePatternCarriesItsNumberInSquaresAndAMovingBar) {
  Nv12TextRenderer renderer(96);
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  SyntheticPattern::Render(renderer, frame, 0);
  EXPECT_EQ(SquaresNumber(frame), 0);
  EXPECT_EQ(BarColumn(frame), 0);
  EXPECT_EQ(frame[kNv12LumaBytes + 10 * 1920 + 100], 128);
  SyntheticPattern::Render(renderer, frame, 3);
  EXPECT_EQ(SquaresNumber(frame), 3);
  EXPECT_EQ(frame[10 * 1920 + 64 * 2 + 5], 16);
  SyntheticPattern::Render(renderer, frame, 1);
  EXPECT_EQ(BarColumn(frame), 16);
  SyntheticPattern::Render(renderer, frame, 117);
  EXPECT_EQ(BarColumn(frame), 0);
  SyntheticPattern::Render(renderer, frame, 0xABCDEF);
  EXPECT_EQ(SquaresNumber(frame), 0xABCDEF);
  EXPECT_EQ(testing::WholePatternNumber(frame), 0xABCDEF);
  // The top of one frame over the bottom of the next is no whole pattern.
  std::vector<std::uint8_t> next(kNv12FrameBytes);
  SyntheticPattern::Render(renderer, next, 0xABCDF0);
  std::copy(next.begin() + kNv12LumaBytes / 2, next.end(), frame.begin() + kNv12LumaBytes / 2);
  EXPECT_EQ(testing::WholePatternNumber(frame), std::nullopt);
  EXPECT_TRUE(testing::TornPattern(frame));
  const std::vector<std::uint8_t> dark(kNv12FrameBytes, 16);
  EXPECT_EQ(testing::WholePatternNumber(dark), std::nullopt);
  EXPECT_FALSE(testing::TornPattern(dark));
}

TEST_F(SyntheticLiveSourceTest, DeliversNumberedFramesThatResumeAfterAStall) {
  LiveFrames frames(SquaresNumber);
  SyntheticLiveSource source;
  EXPECT_EQ(source.Name(), "Synthetic test pattern");
  EXPECT_EQ(source.SetSetting("Zoom", 1, false).Error(), "Synthetic test pattern has no settings to change.");
  EXPECT_EQ(source.CreateReplacement(), nullptr);
  ASSERT_TRUE(source.StartAsync(frames.Handler(), frames.FailureHandler()).Ok());
  ASSERT_TRUE(frames.WaitFrames(2));
  source.SetStalled(true);
  EXPECT_TRUE(source.Stalled());
  source.SetStalled(false);
  ASSERT_TRUE(frames.WaitFrames(4));
  source.DisposeAsync();
  const auto numbers = frames.Numbers();
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], int(i));
  EXPECT_TRUE(frames.Failures().empty());
}

}  // namespace
}  // namespace pelmorant
