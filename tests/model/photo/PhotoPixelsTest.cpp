/*
 * Checks that a picture holds exactly width x height x 4 bytes, shares its array instead of
 * copying it, and compares by that array's identity together with its sides. It also covers how
 * rectangles compare and print.
 */
#include "model/photo/PhotoPixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "model/photo/PhotoRect.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;

TEST(PhotoPixelsTest, PicturesAreEqualOnlyOverTheVerySameArray) {
  const auto bytes = std::make_shared<const PhotoPixels::Bytes>(PhotoPixels::Bytes(2 * 3 * 4, 7));
  // Same bytes in a second array, to show that content does not count when pictures are compared.
  const auto copy = std::make_shared<const PhotoPixels::Bytes>(*bytes);
  EXPECT_EQ(PhotoPixels(bytes, 2, 3), PhotoPixels(bytes, 2, 3));
  EXPECT_NE(PhotoPixels(bytes, 2, 3), PhotoPixels(copy, 2, 3));
  // Swapping the sides still needs 24 bytes, so both pictures are valid and only the sides tell
  // them apart.
  EXPECT_NE(PhotoPixels(bytes, 2, 3), PhotoPixels(bytes, 3, 2));
}

TEST(PhotoPixelsTest, KeepsTheArrayItWasGiven) {
  const auto bytes = std::make_shared<const PhotoPixels::Bytes>(PhotoPixels::Bytes(4 * 4, 1));
  const PhotoPixels pixels(bytes, 2, 2);
  // Compares pointers: the picture holds the caller's array itself.
  EXPECT_EQ(pixels.Bgra(), bytes);
  EXPECT_EQ(pixels.Width(), 2);
  EXPECT_EQ(pixels.Height(), 2);
  EXPECT_EQ(pixels.ToString(), "PhotoPixels { Bgra = 16 bytes, Width = 2, Height = 2 }");
}

TEST(PhotoPixelsTest, EmptyPicturesShareOneArray) {
  // As equality goes by array, two default pictures can be equal only if they hold the same empty
  // one.
  EXPECT_EQ(PhotoPixels(), PhotoPixels());
  EXPECT_EQ(PhotoPixels().Bgra()->size(), 0u);
  // One side of 0 makes the byte count 0, whatever the other side is, so an empty array fits.
  EXPECT_NO_THROW(PhotoPixels(PhotoPixels::Bytes{}, 0, 5));
  EXPECT_NO_THROW(PhotoPixels(PhotoPixels::Bytes{}, 5, 0));
}

// The length must match exactly, so too many bytes are refused like too few. The third case has
// three bytes per pixel instead of four.
TEST(PhotoPixelsTest, RefusesAnArrayThatDoesNotHoldExactlyItsPixels) {
  const struct {
    std::size_t Bytes;
    std::int32_t Width;
    std::int32_t Height;
    const char* Message;
  } cases[] = {
      {2 * 2 * 4 - 1, 2, 2, "A 2 x 2 picture needs 16 bytes, but its pixel array holds 15."},
      {2 * 2 * 4 + 4, 2, 2, "A 2 x 2 picture needs 16 bytes, but its pixel array holds 20."},
      {2 * 2 * 3, 2, 2, "A 2 x 2 picture needs 16 bytes, but its pixel array holds 12."},
      {4, 0, 1, "A 0 x 1 picture needs 0 bytes, but its pixel array holds 4."},
      // 32-bit arithmetic would wrap 65536 x 65536 x 4 to 0 and accept the empty array.
      {0, 65536, 65536, "A 65536 x 65536 picture needs 17179869184 bytes, but its pixel array holds 0."},
      {16, std::numeric_limits<std::int32_t>::max(), 2,
       "A 2147483647 x 2 picture needs 17179869176 bytes, but its pixel array holds 16."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    ExpectArgumentError([&] { PhotoPixels(PhotoPixels::Bytes(c.Bytes), c.Width, c.Height); }, c.Message, "bgra");
  }
}

// Signs are checked before the length, the width first, so a picture with two negative sides is
// reported by its width.
TEST(PhotoPixelsTest, RefusesNegativeSidesAndAMissingArray) {
  ExpectArgumentError<ArgumentOutOfRangeError>([] { PhotoPixels(PhotoPixels::Bytes{}, -1, 0); },
                                               "A picture's width cannot be negative.", "width");
  ExpectArgumentError<ArgumentOutOfRangeError>([] { PhotoPixels(PhotoPixels::Bytes{}, 0, -2); },
                                               "A picture's height cannot be negative.", "height");
  // -1 x -4 would need 16 bytes if only the product were checked.
  ExpectArgumentError<ArgumentOutOfRangeError>([] { PhotoPixels(PhotoPixels::Bytes(16), -1, -4); },
                                               "A picture's width cannot be negative.", "width");
  // A null pointer is refused even for a 0 x 0 picture, which needs no bytes but still needs an
  // array.
  ExpectArgumentError([] { PhotoPixels(std::shared_ptr<const PhotoPixels::Bytes>(), 0, 0); },
                      "The picture has no pixel array.", "bgra");
}

TEST(PhotoRectTest, ComparesMembersWithNanEqualToNan) {
  const double nan = std::nan("");
  // Under the ordinary floating-point rule NaN differs from itself, so a plain member-by-member
  // comparison would fail here.
  EXPECT_EQ((PhotoRect{nan, 1, nan, 2}), (PhotoRect{nan, 1, nan, 2}));
  EXPECT_NE((PhotoRect{nan, 1, 3, 2}), (PhotoRect{nan, 1, nan, 2}));
  EXPECT_NE((PhotoRect{0, 1, 3, 2}), (PhotoRect{0, 1, 3, 2.5}));
  EXPECT_EQ((PhotoRect{0.5, 1, 3, 2}).ToString(), "PhotoRect { X = 0.5, Y = 1, Width = 3, Height = 2 }");
}

}  // namespace
}  // namespace pelmorant
