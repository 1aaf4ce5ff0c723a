#include "model/screen/FramePacer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "model/core/ArgumentError.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kPeriod = 10'000'000 / 30;  // 333,333
constexpr std::int64_t kOrigin = 7'000'000'000;

TEST(FramePacerTest, APeriodOfZeroOrLessIsRefused) {
  for (const std::int64_t period : {0LL, -1LL}) {
    try {
      FramePacer pacer(period);
      ADD_FAILURE() << period;
    } catch (const ArgumentError& error) {
      EXPECT_EQ(error.Parameter(), "period");
    }
  }
}

TEST(FramePacerTest, WithoutAnOriginItGivesNothingAndRefusesFrames) {
  FramePacer pacer(kPeriod);
  EXPECT_EQ(pacer.NextDeadline(), std::nullopt);
  EXPECT_EQ(pacer.Tick(kOrigin), std::nullopt);
  try {
    pacer.FrameArrived();
    ADD_FAILURE() << "FrameArrived without an origin";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Without an origin the first frame's arrival time starts the clock; pass it.");
  }
  EXPECT_EQ(pacer.Arrived(), 0);
}

TEST(FramePacerTest, TicksBeforeTheFirstFrameMoveTheClockAndGiveNothing) {
  FramePacer pacer(kPeriod, kOrigin);
  EXPECT_EQ(pacer.NextDeadline(), kOrigin);
  EXPECT_EQ(pacer.Tick(kOrigin), std::nullopt);
  EXPECT_EQ(pacer.NextDeadline(), kOrigin + kPeriod);
  EXPECT_EQ(pacer.Ticks(), 0);
}

TEST(FramePacerTest, AFirstFrameHalfASecondLateStartsWithoutSkipsAndLaterLateTicksSkip) {
  FramePacer pacer(kPeriod, kOrigin);
  EXPECT_EQ(pacer.Tick(kOrigin), std::nullopt);
  pacer.FrameArrived();
  // The clock waited 15 periods for the first frame: not skipped frames.
  const auto first = pacer.Tick(kOrigin + 5'000'000);
  EXPECT_EQ(first, (PacedFrame{1, 15 * kPeriod, kPeriod, true}));
  EXPECT_EQ(pacer.Skipped(), 0);
  EXPECT_EQ(pacer.End(), 16 * kPeriod);
  // Two and a half periods late: two periods skipped.
  pacer.FrameArrived();
  const auto late = pacer.Tick(kOrigin + 16 * kPeriod + 2 * kPeriod + kPeriod / 2);
  EXPECT_EQ(late, (PacedFrame{2, 18 * kPeriod, kPeriod, true}));
  EXPECT_EQ(pacer.Skipped(), 2);
  EXPECT_EQ(pacer.NextDeadline(), kOrigin + 19 * kPeriod);
  EXPECT_EQ(pacer.Ticks(), 2);
}

TEST(FramePacerTest, CapturesBetweenTicksCountAsSupersededOrRepeated) {
  FramePacer pacer(kPeriod, kOrigin);
  pacer.FrameArrived();
  ASSERT_TRUE(pacer.Tick(kOrigin));
  // Two captures: the older is superseded.
  pacer.FrameArrived();
  pacer.FrameArrived();
  EXPECT_EQ(pacer.Tick(kOrigin + kPeriod), (PacedFrame{3, kPeriod, kPeriod, true}));
  EXPECT_EQ(pacer.Superseded(), 1);
  // None: the previous picture again.
  EXPECT_EQ(pacer.Tick(kOrigin + 2 * kPeriod), (PacedFrame{3, 2 * kPeriod, kPeriod, false}));
  EXPECT_EQ(pacer.Repeats(), 1);
  EXPECT_EQ(pacer.Superseded(), 1);
  EXPECT_EQ(pacer.Ticks(), 3);
}

TEST(FramePacerTest, AnEarlyTickKeepsTheGridAndAJumpAheadSkipsTheWholeGap) {
  FramePacer pacer(kPeriod, kOrigin);
  pacer.FrameArrived();
  ASSERT_TRUE(pacer.Tick(kOrigin));
  // Woken a little before the deadline, or with a clock that stepped back: the deadline's time.
  EXPECT_EQ(pacer.Tick(kOrigin + kPeriod - 5'000)->Time, kPeriod);
  EXPECT_EQ(pacer.Tick(kOrigin - 10 * kPeriod)->Time, 2 * kPeriod);
  EXPECT_EQ(pacer.Skipped(), 0);
  // An hour later (a suspended machine): every missed period counts once, and pacing goes on.
  const std::int64_t hour = 36'000'000'000;
  const auto resumed = pacer.Tick(kOrigin + hour);
  EXPECT_EQ(resumed->Time, hour / kPeriod * kPeriod);
  EXPECT_EQ(pacer.Skipped(), hour / kPeriod - 3);
  EXPECT_EQ(pacer.End(), resumed->Time + kPeriod);
}

}  // namespace
}  // namespace pelmorant
