#include "model/frames/BilinearRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/TestBytes.h"

namespace pelmorant {
namespace {

// The row as it was first written, one sample at a time: the reference.
template <int SampleBytes>
void FirstInterpolateRow(const std::uint8_t* in, const int* first, const int* second, const int* weight, int count,
                         std::uint8_t* out) {
  for (int j = 0; j < count; ++j) {
    const int w = weight[j];
    for (int b = 0; b < SampleBytes; ++b) {
      const int left = in[SampleBytes * first[j] + b], right = in[SampleBytes * second[j] + b];
      out[SampleBytes * j + b] = static_cast<std::uint8_t>(((256 - w) * left + w * right + 128) >> 8);
    }
  }
}

struct TapTable {
  std::vector<int> First, Second, Weight;
};

// Taps of a scaling from `sourceCount` to `count` samples (pixel centres aligned, ends
// clamped), with random weights 0..256 in place of the exact ones.
TapTable ScalingTaps(int sourceCount, int count, std::mt19937& random) {
  TapTable taps;
  for (int i = 0; i < count; ++i) {
    const double s = std::clamp((i + 0.5) * sourceCount / count - 0.5, 0.0, sourceCount - 1.0);
    const int first = static_cast<int>(s);
    taps.First.push_back(first);
    taps.Second.push_back(std::min(first + 1, sourceCount - 1));
    taps.Weight.push_back(static_cast<int>(random() % 257));
  }
  return taps;
}

// Prepared taps give the first implementation's bytes on random rows: enlargements (the vector
// runs), reductions and near-copies (runs that fall back), rows read up to their last byte, both
// sample sizes and lengths that leave a partial step.
TEST(BilinearRowTest, PreparedTapsEqualTheFirstImplementationOnRandomRows) {
  struct Case {
    int sourceCount, count;
  };
  const Case cases[] = {{1280, 1920}, {1920, 1920}, {256, 1920}, {320, 1920}, {640, 960},
                        {960, 960},   {1919, 1920}, {3, 37},     {1, 40},     {1920, 700}};
  std::mt19937 random(5);
  for (const int sampleBytes : {1, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.sourceCount << " to " << c.count << " by " << sampleBytes);
      const TapTable taps = ScalingTaps(c.sourceCount, c.count, random);
      // The input exactly as long as the row, so that reading past it would show under the sanitizer.
      const auto in = testing::RandomBytes(std::size_t(c.sourceCount) * sampleBytes, random());
      std::vector<std::uint8_t> expected(std::size_t(c.count) * sampleBytes + 1, 0xA5), actual = expected;
      if (sampleBytes == 1) {
        FirstInterpolateRow<1>(in.data(), taps.First.data(), taps.Second.data(), taps.Weight.data(), c.count,
                               expected.data());
      } else {
        FirstInterpolateRow<2>(in.data(), taps.First.data(), taps.Second.data(), taps.Weight.data(), c.count,
                               expected.data());
      }
      BilinearRow::Taps prepared(c.count * sampleBytes);
      prepared.Prepare(taps.First.data(), taps.Second.data(), taps.Weight.data(), c.count, sampleBytes,
                       c.sourceCount * sampleBytes);
      prepared.Interpolate(in.data(), actual.data());
      EXPECT_TRUE(actual == expected);
    }
  }
}

TEST(BilinearRowTest, RefusesMoreTapsThanItsRoom) {
  const std::vector<int> taps(20, 0);
  BilinearRow::Taps prepared(16);
  EXPECT_THROW(prepared.Prepare(taps.data(), taps.data(), taps.data(), 20, 1, 1), std::length_error);
  EXPECT_THROW(prepared.Prepare(taps.data(), taps.data(), taps.data(), 10, 2, 1), std::length_error);
}

}  // namespace
}  // namespace pelmorant
