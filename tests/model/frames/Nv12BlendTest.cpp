#include "model/frames/Nv12Blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "support/ArgumentErrors.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using testing::RandomBytes;

TEST(Nv12BlendTest, EveryByteFollowsTheWeightFormula) {
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{1920}, kNv12FrameBytes}) {
    const auto a = RandomBytes(length, 10), b = RandomBytes(length, 11);
    for (const int w : {0, 1, 127, 128, 129, 255, 256}) {
      std::vector<std::uint8_t> expected(length), actual(length);
      for (std::size_t i = 0; i < length; ++i) expected[i] = std::uint8_t(((256 - w) * a[i] + w * b[i] + 128) >> 8);
      Nv12Blend::Blend(a, b, w, actual);
      ASSERT_EQ(actual, expected) << "length " << length << " weight " << w;
    }
  }
}

// Every pair of bytes at every weight, then a tail shorter than any vector.
TEST(Nv12BlendTest, EveryBytePairAtEveryWeightFollowsTheFormula) {
  constexpr std::size_t kLength = 65'536 + 31;
  std::vector<std::uint8_t> a(kLength), b(kLength), expected(kLength), actual(kLength);
  for (std::size_t i = 0; i < kLength; ++i) {
    a[i] = std::uint8_t(i);
    b[i] = std::uint8_t(i >> 8);
  }
  for (int w = 0; w <= 256; ++w) {
    for (std::size_t i = 0; i < kLength; ++i) expected[i] = std::uint8_t(((256 - w) * a[i] + w * b[i] + 128) >> 8);
    Nv12Blend::Blend(a, b, w, actual);
    ASSERT_EQ(actual, expected) << "weight " << w;
  }
}

TEST(Nv12BlendTest, EndWeightsCopyExactlyAndTheMiddleOfBlackAndWhiteIs128) {
  const std::vector<std::uint8_t> black(64, 0), white(64, 255);
  std::vector<std::uint8_t> out(64);
  Nv12Blend::Blend(black, white, 128, out);
  EXPECT_EQ(out, std::vector<std::uint8_t>(64, 128));
  Nv12Blend::Blend(black, white, 0, out);
  EXPECT_EQ(out, black);
  Nv12Blend::Blend(black, white, 256, out);
  EXPECT_EQ(out, white);
}

TEST(Nv12BlendTest, DestinationMayBeOneOfTheInputs) {
  const auto original = RandomBytes(999, 12), b = RandomBytes(999, 13);
  std::vector<std::uint8_t> expected(999);
  Nv12Blend::Blend(original, b, 77, expected);
  auto a = original;
  Nv12Blend::Blend(a, b, 77, a);
  EXPECT_EQ(a, expected);
}

TEST(Nv12BlendTest, RefusesWeightsOutsideTheRangeAndUnequalLengths) {
  std::vector<std::uint8_t> a(8), b(8), out(8), shorter(7);
  for (const int w : {-1, 257}) {
    ExpectArgumentError<ArgumentOutOfRangeError>([&] { Nv12Blend::Blend(a, b, w, out); },
                                                 ArgumentOutOfRangeError::kDefaultMessage, "weightOfB");
  }
  for (int which = 0; which < 3; ++which) {
    ExpectArgumentError(
        [&] { Nv12Blend::Blend(which == 0 ? shorter : a, which == 1 ? shorter : b, 10, which == 2 ? shorter : out); },
        "a, b and destination must be the same length.", "");
  }
}

}  // namespace
}  // namespace pelmorant
