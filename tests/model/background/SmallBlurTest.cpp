/*
 * Holds SmallBlur to plain reference versions of its two operations: each random case runs both on
 * the same bytes and wants identical output. A shrink averages square blocks into a smaller plane;
 * a blur takes rounded means along the rows into a scratch buffer, then down the columns back into
 * the plane. The references keep their running totals in arrays of kMaxRowBytes entries, so the
 * row length is checked before anything is written, and the last test wants the same refusal from
 * SmallBlur.
 */
#include "model/background/SmallBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "support/TestBytes.h"

namespace pelmorant {
namespace {

// The shrink and blur as they were first written: the reference.
namespace first {

using SmallBlur::kMaxRowBytes;

void CheckRow(int rowBytes) {
  // A row of exactly kMaxRowBytes passes; one byte more would run past the fixed arrays below.
  if (rowBytes > kMaxRowBytes) throw std::out_of_range("A blur row is longer than its counters.");
}

// Adds up factor source rows byte by byte, then joins factor neighbouring counters of the same
// channel. The source needs destinationHeight * factor rows; stride counts bytes and may include
// padding, while the destination is packed.
void Shrink(const std::uint8_t* plane, int stride, int channels, int factor, std::uint8_t* destination,
            int destinationWidth, int destinationHeight) {
  const int rowBytes = destinationWidth * factor * channels;
  CheckRow(rowBytes);
  // Sixteen bits are enough for one column of a block: at factor 16, the largest tested here, it
  // reaches 16 * 255 = 4080.
  std::array<std::uint16_t, kMaxRowBytes> counters;
  const int area = factor * factor;
  for (int r = 0; r < destinationHeight; ++r) {
    std::fill_n(counters.begin(), rowBytes, std::uint16_t{0});
    for (int i = 0; i < factor; ++i) {
      const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(stride) * (r * factor + i);
      for (int b = 0; b < rowBytes; ++b) counters[b] = static_cast<std::uint16_t>(counters[b] + row[b]);
    }
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(destinationWidth) * channels * r;
    for (int c = 0; c < destinationWidth; ++c) {
      for (int k = 0; k < channels; ++k) {
        // Starting at half the area rounds to the nearest value, halves up: at factor 2 the
        // samples 1, 1, 0, 0 give (2 + 2) / 4 = 1.
        int sum = area / 2;
        for (int i = 0; i < factor; ++i) sum += counters[(c * factor + i) * channels + k];
        out[c * channels + k] = static_cast<std::uint8_t>(sum / area);
      }
    }
  }
}

// Blurs in place. The scratch buffer must be as large as the packed plane and separate from it,
// because the second pass reads its sums from scratch while it overwrites the plane.
void BoxBlur(std::uint8_t* plane, int width, int height, int channels, int radius, std::uint8_t* scratch) {
  const int rowBytes = width * channels;
  CheckRow(rowBytes);
  const int window = 2 * radius + 1, rounding = window / 2;
  const auto at = [](int index, int count) { return std::clamp(index, 0, count - 1); };
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(rowBytes) * y;
    std::uint8_t* out = scratch + static_cast<std::ptrdiff_t>(rowBytes) * y;
    for (int k = 0; k < channels; ++k) {
      int sum = 0;
      // Positions outside the row repeat its end sample, so the divisor is the full window
      // everywhere: at radius 2 and width 7 the first sum takes columns 0, 0, 0, 1, 2.
      for (int j = -radius; j <= radius; ++j) sum += in[at(j, width) * channels + k];
      for (int x = 0; x < width; ++x) {
        out[x * channels + k] = static_cast<std::uint8_t>((sum + rounding) / window);
        // Slides the window instead of summing it anew: at radius 1 the step from x = 0 to x = 1
        // adds column 2 and removes column 0, which was counted for column -1.
        sum += in[std::min(x + 1 + radius, width - 1) * channels + k] - in[std::max(x - radius, 0) * channels + k];
      }
    }
  }
  std::array<std::int32_t, kMaxRowBytes> sums;
  const auto scratchRow = [&](int y) { return scratch + static_cast<std::ptrdiff_t>(rowBytes) * at(y, height); };
  std::fill_n(sums.begin(), rowBytes, 0);
  for (int j = -radius; j <= radius; ++j) {
    const std::uint8_t* row = scratchRow(j);
    for (int b = 0; b < rowBytes; ++b) sums[b] += row[b];
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = plane + static_cast<std::ptrdiff_t>(rowBytes) * y;
    for (int b = 0; b < rowBytes; ++b) out[b] = static_cast<std::uint8_t>((sums[b] + rounding) / window);
    const std::uint8_t* entering = scratchRow(y + 1 + radius);
    const std::uint8_t* leaving = scratchRow(y - radius);
    for (int b = 0; b < rowBytes; ++b) sums[b] += entering[b] - leaving[b];
  }
}

}  // namespace first

struct Plane {
  int Width, Height, Channels;
};

// Shrinking against the first implementation on random planes: both channel counts, factors 1 to
// 16, padded strides.
TEST(SmallBlurTest, ShrinkEqualsTheFirstImplementationOnRandomPlanes) {
  const Plane planes[] = {{320, 180, 1}, {160, 90, 2}, {7, 5, 1}, {3, 4, 2}, {120, 3, 1}, {1, 1, 2}};
  std::uint32_t seed = 70;
  for (const auto& p : planes) {
    for (const int factor : {1, 2, 6, 16}) {
      if (p.Width * factor * p.Channels > SmallBlur::kMaxRowBytes) continue;
      SCOPED_TRACE(::testing::Message() << p.Width << "x" << p.Height << "x" << p.Channels << " by " << factor);
      // Five spare bytes a row expose a mix-up of stride and row length.
      const int stride = p.Width * factor * p.Channels + 5;
      const auto source = testing::RandomBytes(std::size_t(stride) * p.Height * factor, ++seed);
      std::vector<std::uint8_t> actual(std::size_t(p.Width) * p.Height * p.Channels), expected(actual.size());
      SmallBlur::Shrink(source.data(), stride, p.Channels, factor, actual.data(), p.Width, p.Height);
      first::Shrink(source.data(), stride, p.Channels, factor, expected.data(), p.Width, p.Height);
      EXPECT_TRUE(actual == expected);
    }
  }
}

// Blurring against the first implementation on random planes: radii below and beyond the sides.
TEST(SmallBlurTest, BoxBlurEqualsTheFirstImplementationOnRandomPlanes) {
  const Plane planes[] = {{320, 180, 1}, {160, 90, 2}, {7, 5, 1}, {3, 4, 2}, {1, 9, 1}, {960, 2, 2}};
  std::uint32_t seed = 80;
  for (const auto& p : planes) {
    for (const int radius : {1, 2, 4, 9}) {
      SCOPED_TRACE(::testing::Message() << p.Width << "x" << p.Height << "x" << p.Channels << " radius " << radius);
      const auto plane = testing::RandomBytes(std::size_t(p.Width) * p.Height * p.Channels, ++seed);
      auto actual = plane, expected = plane;
      std::vector<std::uint8_t> scratch(plane.size());
      SmallBlur::BoxBlur(actual.data(), p.Width, p.Height, p.Channels, radius, scratch.data());
      // Both calls can share the scratch buffer, since the reference fills all of it before
      // reading it.
      first::BoxBlur(expected.data(), p.Width, p.Height, p.Channels, radius, scratch.data());
      EXPECT_TRUE(actual == expected);
    }
  }
}

TEST(SmallBlurTest, RefusesRowsLongerThanItsCounters) {
  std::vector<std::uint8_t> plane(4000), scratch(4000);
  // The blur row is one byte longer than the 960 x 2 = 1920 accepted above. The shrink is refused
  // for its source row of 961 * 2 = 1922 bytes, although its destination row has only 961.
  EXPECT_THROW(SmallBlur::BoxBlur(plane.data(), 1921, 1, 1, 1, scratch.data()), std::out_of_range);
  EXPECT_THROW(SmallBlur::Shrink(plane.data(), 1922, 1, 2, scratch.data(), 961, 1), std::out_of_range);
}

}  // namespace
}  // namespace pelmorant
