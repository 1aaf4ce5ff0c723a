#include "model/photo/RecycledBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "BlankPictures.h"
#include "model/photo/PhotoAdjustments.h"
#include "model/photo/PhotoRender.h"
#include "model/photo/PhotoState.h"

namespace pelmorant {
namespace {

using testing::Bgra;
using testing::Filled;
using testing::PixelOf;

constexpr std::size_t kRecycledSize = 3 * RecycledBytes::kSmallest;

TEST(RecycledBytesTest, AFreedArrayIsHandedOutAgainWithItsOldBytes) {
  const std::uint8_t* first = nullptr;
  {
    const auto bytes = RecycledBytes::Take(kRecycledSize);
    ASSERT_EQ(bytes->size(), kRecycledSize);
    std::fill(bytes->begin(), bytes->end(), std::uint8_t{0xAB});
    first = bytes->data();
  }
  EXPECT_GE(RecycledBytes::KeptBytes(), kRecycledSize);
  // An array of under half its size does not take it.
  const auto small = RecycledBytes::Take(RecycledBytes::kSmallest);
  EXPECT_NE(small->data(), first);
  const auto again = RecycledBytes::Take(kRecycledSize - 4'096);
  EXPECT_EQ(again->data(), first);
  EXPECT_EQ(again->size(), kRecycledSize - 4'096);
  EXPECT_EQ(again->front(), 0xAB);
  // A held array is never handed out twice.
  const auto other = RecycledBytes::Take(kRecycledSize);
  EXPECT_NE(other->data(), first);
}

TEST(RecycledBytesTest, ACopyHoldsTheSourceBytes) {
  PhotoPixels::Bytes source(kRecycledSize);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 31);
  EXPECT_EQ(*RecycledBytes::Copy(source), source);
  EXPECT_TRUE(RecycledBytes::Copy({})->empty());
}

// 512 x 512 pictures are 1 MiB, so their arrays are recycled; each result below is made right
// after an opaque white one of the same size was freed.
class RecycledPictureTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kSide = 512;

  static void LeaveAWhiteArray() {
    const PhotoStatePtr white = PhotoState::Start(Filled(kSide, kSide, {255, 255, 255, 255}));
    (void)PhotoRender::Render(*white, {0, 0, kSide, kSide}, kSide, kSide, 1, false);
  }
};

TEST_F(RecycledPictureTest, TransparentPixelsOfARenderAreClearedInARecycledArray) {
  const PhotoStatePtr state = PhotoState::Start(Filled(kSide, kSide, {9, 9, 9, 255}));
  LeaveAWhiteArray();
  const PhotoPixels shifted = PhotoRender::Render(*state, {-100, 0, kSide, kSide}, kSide, kSide, 1, false);
  EXPECT_EQ(PixelOf(shifted, 50, 50), Bgra{});
  EXPECT_EQ(PixelOf(shifted, 150, 50), (Bgra{9, 9, 9, 255}));
  LeaveAWhiteArray();
  const PhotoPixels shrunk = PhotoRender::Render(*state, {-kSide, 0, 2 * kSide, kSide}, kSide, kSide / 2, 2, false);
  EXPECT_EQ(PixelOf(shrunk, 10, 10), Bgra{});
}

TEST_F(RecycledPictureTest, AdjustingAndSavingOnWhiteWriteEveryByte) {
  const PhotoPixels clear = Filled(kSide, kSide, {0, 0, 0, 0});
  LeaveAWhiteArray();
  const PhotoPixels darker = PhotoAdjustments{.Brightness = -100}.Computed(clear);
  EXPECT_EQ(PixelOf(darker, 7, 7), Bgra{});
  const PhotoPixels half = Filled(kSide, kSide, {0, 0, 0, 128});
  LeaveAWhiteArray();
  EXPECT_EQ(PixelOf(PhotoRender::OnWhite(half), 3, 3), (Bgra{127, 127, 127, 255}));
}

}  // namespace
}  // namespace pelmorant
