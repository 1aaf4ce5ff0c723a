#include "model/audio/AudioClock.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/audio/AudioTimeline.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(AudioClockTest, ScaleRoundsHalvesAwayFromZeroInOneHundredTwentyEightBits) {
  const struct {
    std::int64_t Value, Multiplier, Divisor, Expected;
  } cases[] = {
      {3, 1, 2, 2},
      {-3, 1, 2, -2},
      {5, 1, 4, 1},
      {-5, 1, 4, -1},
      {0, 7, 3, 0},
      {480, 10'000'000, 48'000, 100'000},
      {kMax, 10'000'000, 10'000'000, kMax},
      {kMax / 3, 48'000, 48'000, kMax / 3},
      {kMax, kMax, 1, kMax},  // saturated
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AudioClock::Scale(c.Value, c.Multiplier, c.Divisor), c.Expected)
        << c.Value << " x " << c.Multiplier << " / " << c.Divisor;
  }
  testing::ExpectArgumentError<ArgumentOutOfRangeError>([] { AudioClock::Scale(1, 1, 0); },
                                                        "The divisor must be greater than zero.", "divide");
}

TEST(AudioClockTest, FramesTicksAndRecordingTime) {
  EXPECT_EQ(AudioClock::FramesToTicks(480, 10'000'000), 100'000);
  EXPECT_EQ(AudioClock::TicksToFrames(100'000, 10'000'000), 480);
  // A 3,579,545 Hz counter: 1 s of it is 48,000 frames, either way of zero.
  EXPECT_EQ(AudioClock::TicksToFrames(3'579'545, 3'579'545), 48'000);
  EXPECT_EQ(AudioClock::TicksToFrames(-3'579'545, 3'579'545), -48'000);
  EXPECT_EQ(AudioClock::RecordingTime(1'000 + 3'579'545, 1'000, 5, 3'579'545), 10'000'005);
  // Whole frames within a span of 100-ns ticks, rounded down: one frame is 208.33 ticks.
  for (const auto [ticks, frames] : {std::pair<std::int64_t, std::int64_t>{-5, 0},
                                     {0, 0},
                                     {208, 0},
                                     {209, 1},
                                     {333'333, 1'599},
                                     {10'000'000, 48'000},
                                     {std::numeric_limits<std::int64_t>::max(), 44'272'185'776'902'923}}) {
    EXPECT_EQ(AudioClock::FramesWithin(ticks), frames) << ticks;
  }
}

TEST(AudioTimelineTest, PlacedTimesStrictlyIncreaseAndTheRestIsRejected) {
  AudioTimeline timeline(1'000'000, 1'000'000);      // a 1 MHz counter
  EXPECT_EQ(timeline.Place(999'999), std::nullopt);  // before the start
  EXPECT_EQ(timeline.Place(1'000'000), 0);
  EXPECT_EQ(timeline.Place(1'000'000), std::nullopt);  // not after the last
  EXPECT_EQ(timeline.Place(1'010'000), 100'000);
  EXPECT_EQ(timeline.Place(1'005'000), std::nullopt);
  EXPECT_EQ(timeline.Rejected(), 3);
  EXPECT_EQ(timeline.LastPlaced(), 100'000);
  AudioTimeline shifted(0, 10'000'000, -50);
  EXPECT_EQ(shifted.Place(20), std::nullopt);  // -30: negative
  EXPECT_EQ(shifted.Place(51), 1);
}

}  // namespace
}  // namespace pelmorant
