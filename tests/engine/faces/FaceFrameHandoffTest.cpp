/*
 * Checks how single frames pass from an offering side to a waiting side. Offer copies a frame only
 * when the handoff is open, wanted and free, and when the interval since the last copy has passed.
 * Wait hands the copy out, and the slot stays busy until Done.
 */
#include "engine/faces/FaceFrameHandoff.h"

#include <gtest/gtest.h>

#include <thread>

#include "model/frames/Nv12Frame.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kInterval = FaceFrameHandoff::kOfferInterval;

std::vector<std::uint8_t> Flat(std::uint8_t luma) { return std::vector<std::uint8_t>(kNv12FrameBytes, luma); }

struct Counted {
  std::int64_t Offered;
  std::int64_t Dropped;
};

void ExpectCounts(const FaceFrameHandoff& handoff, Counted expected) {
  EXPECT_EQ(handoff.Count().Offered, expected.Offered);
  EXPECT_EQ(handoff.Count().Dropped, expected.Dropped);
}

TEST(FaceFrameHandoffTest, NothingIsCopiedBeforeItIsOpenAndWanted) {
  FaceFrameHandoff handoff;
  const auto frame = Flat(50);
  handoff.SetWanted(true);
  EXPECT_FALSE(handoff.Offer(frame, true, 0));
  handoff.Open();
  handoff.SetWanted(false);
  EXPECT_FALSE(handoff.Offer(frame, true, kInterval));
  ExpectCounts(handoff, {0, 0});
}

TEST(FaceFrameHandoffTest, OffersComeEvery100MsAndThoseWhileBusyAreDroppedAndCounted) {
  FaceFrameHandoff handoff;
  handoff.Open();
  handoff.SetWanted(true);
  EXPECT_TRUE(handoff.Offer(Flat(50), true, 1000));
  EXPECT_FALSE(handoff.Offer(Flat(60), false, 1000 + kInterval));
  EXPECT_FALSE(handoff.Offer(Flat(60), false, 1000 + 2 * kInterval));
  // Offered counts the copies made: one went in, and two more frames came while it was still held.
  ExpectCounts(handoff, {1, 2});

  const auto offered = handoff.Wait();
  ASSERT_TRUE(offered.has_value());
  EXPECT_EQ(offered->Picture.Luma()[0], 50);
  EXPECT_EQ(offered->CapturedTicks, 1000);
  EXPECT_TRUE(offered->Live);
  handoff.Done();

  // Less than 100 ms after the last copy: nothing, and nothing counted.
  EXPECT_TRUE(handoff.Offer(Flat(70), false, 1000 + kInterval));
  handoff.Done();
  // One tick short of the interval since the copy at 1000 + kInterval. That copy went through
  // although a drop had come at 1000 + 2 * kInterval, so drops do not restart the interval.
  EXPECT_FALSE(handoff.Offer(Flat(80), false, 1000 + 2 * kInterval - 1));
  ExpectCounts(handoff, {2, 2});
}

TEST(FaceFrameHandoffTest, AWakeWithoutAFrameGivesNone) {
  FaceFrameHandoff handoff;
  handoff.Open();
  // The wake may come before or after Wait begins, and must end it either way.
  std::thread waker([&] { handoff.Wake(); });
  EXPECT_EQ(handoff.Wait(), std::nullopt);
  waker.join();
}

TEST(FaceFrameHandoffTest, AFrameOfAnotherSizeIsRefused) {
  FaceFrameHandoff handoff;
  handoff.Open();
  handoff.SetWanted(true);
  EXPECT_THROW(handoff.Offer(std::vector<std::uint8_t>(100), true, 0), std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
