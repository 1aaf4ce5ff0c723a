#include "model/frames/Nv12BlurAvx2.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pelmorant {
namespace {

// Every box size the blur takes (2r + 1 up to 4,095) over every value its lanes can hold: box
// sums plus half a box up to 255 samples, whole 16-bit rests beyond. A division must exist and
// give value / size for each, without its 16-bit lane overflowing.
TEST(Nv12BlurAvx2Test, BoxDivisionsAreExactOverEveryValueTheyAreGiven) {
  for (int size = 3; size <= 4095; size += 2) {
    const int largest = size <= 255 ? 255 * size + size / 2 : 65534;
    const auto division = Nv12Blur::DivisionFor(size, largest);
    ASSERT_TRUE(division.has_value()) << size;
    ASSERT_LT(division->Multiplier, 65536) << size;
    ASSERT_LE(largest + division->Extra, 65535) << size;
    const std::uint64_t multiplier = std::uint64_t(division->Multiplier);
    const int shift = 16 + division->Shift;
    int wrong = 0;
    for (int value = 0; value <= largest; ++value) {
      const std::uint64_t quotient = (std::uint64_t(value + division->Extra) * multiplier) >> shift;
      wrong += quotient != std::uint64_t(value / size);
    }
    EXPECT_EQ(wrong, 0) << size;
  }
}

}  // namespace
}  // namespace pelmorant
