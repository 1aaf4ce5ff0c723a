/*
 * Checks BackgroundMask, which turns a BGRA picture into a normalised 1024 x 1024 model input and
 * the model's raw scores into an alpha channel. Alpha applies the logistic function to the scores,
 * samples them at picture pixels and stretches the result to 0 to 255; ApplyAlpha multiplies that
 * into the picture's own alpha, and Cutout must equal the two in turn. Small cases pin numbers
 * worked by hand. Larger random ones repeat the arithmetic one pixel at a time, some within a
 * tolerance and some byte for byte.
 */
#include "model/photo/BackgroundMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "model/photo/ModelCells.h"
#include "model/photo/PixelBytes.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using Bytes = std::vector<std::uint8_t>;
// The model input is three such planes in a row, red, green and blue, while the model output is a
// single one.
constexpr std::size_t kBackgroundPlane = BackgroundMask::kOutputValues;

// What a model cell holds for a channel mean, the picture's peak and the plane's normalisation.
float Normalised(double mean, double peak, double m, double d) { return static_cast<float>((mean / peak - m) / d); }

TEST(BackgroundMaskTest, ModelInputOfATwoByTwoPictureGivesEachQuarterOnePixel) {
  // BGRA: (0,0) red 200, (1,0) green 100, (0,1) blue 50, (1,1) grey 20; the peak is 200.
  const Bytes picture = {0, 0, 200, 255, 0, 100, 0, 255, 50, 0, 0, 0, 20, 20, 20, 7};
  // The fill value lies outside what normalisation can give, so an unwritten cell cannot pass.
  std::vector<float> input(BackgroundMask::kInputValues, -9);
  // The peak is taken over the colour bytes alone: the first pixel has alpha 255, yet the expected
  // values divide by 200.
  BackgroundMask::ModelInput(picture, 2, 2, input);
  struct Cell {
    std::size_t row, column;
    double red, green, blue;
  };
  // The four corners show which pixel feeds which quarter. Cells (511, 512) and (512, 511) sit at
  // the centre, where a boundary off by one would read a neighbouring pixel.
  const Cell cells[] = {{0, 0, 200, 0, 0},        {0, 1023, 0, 100, 0},  {1023, 0, 0, 0, 50},
                        {1023, 1023, 20, 20, 20}, {511, 512, 0, 100, 0}, {512, 511, 0, 0, 50}};
  for (const Cell& c : cells) {
    const std::size_t at = c.row * 1024 + c.column;
    EXPECT_FLOAT_EQ(input[at], Normalised(c.red, 200, 0.485, 0.229)) << c.row << "," << c.column;
    // Each channel has its own mean and deviation, but all three share the one peak.
    EXPECT_FLOAT_EQ(input[kBackgroundPlane + at], Normalised(c.green, 200, 0.456, 0.224)) << c.row << "," << c.column;
    EXPECT_FLOAT_EQ(input[2 * kBackgroundPlane + at], Normalised(c.blue, 200, 0.406, 0.225))
        << c.row << "," << c.column;
  }
}

TEST(BackgroundMaskTest, ModelInputAveragesCellsAndAOnePixelPictureFeedsEveryCell) {
  std::vector<float> input(BackgroundMask::kInputValues);
  // Blue 10, green 20, red 40. The alpha is 0 and the colours still count, with a peak of 40.
  BackgroundMask::ModelInput(Bytes{10, 20, 40, 0}, 1, 1, input);
  // 4099 is 4 x 1024 + 3, so successive samples move three columns along instead of staying in
  // one.
  for (std::size_t i = 0; i < kBackgroundPlane; i += 4099) {
    ASSERT_FLOAT_EQ(input[i], Normalised(40, 40, 0.485, 0.229)) << i;
    ASSERT_FLOAT_EQ(input[kBackgroundPlane + i], Normalised(20, 40, 0.456, 0.224)) << i;
    ASSERT_FLOAT_EQ(input[2 * kBackgroundPlane + i], Normalised(10, 40, 0.406, 0.225)) << i;
  }
  // 2048 x 1: cell k averages pixels 2k and 2k + 1 (red 0 and 255 alternately).
  Bytes wide(2048 * 4, 0);
  for (std::size_t x = 1; x < 2048; x += 2) wide[x * 4 + 2] = 255;
  BackgroundMask::ModelInput(wide, 2048, 1, input);
  // Cell 5 averages pixels 10 and 11 to 127.5. It is divided by 255, so the peak comes from the
  // pixels and not from the averaged cells.
  EXPECT_FLOAT_EQ(input[5], Normalised(127.5, 255, 0.485, 0.229));
  // A black picture counts a peak of 1.
  BackgroundMask::ModelInput(Bytes(4, 0), 1, 1, input);
  // With a peak of 0 the division would be 0 / 0; a floor of 1 keeps the result finite.
  EXPECT_FLOAT_EQ(input[0], Normalised(0, 1, 0.485, 0.229));
}

TEST(BackgroundMaskTest, ModelInputOfCellsTallerThan257WhiteRowsKeepsTheirWholeSums) {
  // 263,300 rows give cells of 257 and 258 rows: 258 x 255 does not fit in 16 bits.
  const std::int32_t height = 263300;
  const Bytes picture(static_cast<std::size_t>(height) * 4, 255);
  std::vector<float> input(BackgroundMask::kInputValues);
  BackgroundMask::ModelInput(picture, 1, height, input);
  const double means[] = {0.485, 0.456, 0.406}, deviations[] = {0.229, 0.224, 0.225};
  for (int c = 0; c < 3; ++c) {
    // Cells 0 and 1023 lie in the first grid row, which covers 257 picture rows and sums to
    // exactly 65535. The last cell covers rows 263042 to 263299, so its sum is 65790; cut to 16
    // bits it would be 254, almost black.
    for (const std::size_t cell : {std::size_t{0}, std::size_t{1023}, kBackgroundPlane - 1}) {
      EXPECT_FLOAT_EQ(input[c * kBackgroundPlane + cell], Normalised(255, 255, means[c], deviations[c])) << c;
    }
  }
}

TEST(BackgroundMaskTest, ModelInputRefusesWrongSizesBeforeWriting) {
  std::vector<float> input(BackgroundMask::kInputValues, 3);
  std::vector<float> small(10);
  // The picture is valid here, so the short input buffer is the sole reason to refuse.
  ExpectArgumentError([&] { BackgroundMask::ModelInput(Bytes(16), 2, 2, small); },
                      "The model input holds 3145728 values.", "input");
  ExpectArgumentError([&] { BackgroundMask::ModelInput(Bytes(15), 2, 2, input); }, "A 2x2 BGRA picture is 16 bytes.",
                      "picture");
  // 16 bytes do not fit a width of 0 either, so the dimension check has to come before the length
  // check.
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { BackgroundMask::ModelInput(Bytes(16), 0, 2, input); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "width");
  // 65536 x 16384 x 4 wraps to 0 in 32 bits; an empty picture must not pass for it.
  ExpectArgumentError([&] { BackgroundMask::ModelInput(Bytes{}, 65536, 16384, input); },
                      "A 65536x16384 BGRA picture is 4294967296 bytes.", "picture");
  // The buffer still holds its fill value after the refused calls, so the checks run before the
  // first write.
  EXPECT_EQ(input[0], 3);
}

TEST(BackgroundMaskTest, AlphaStretchesTheLogisticMatteToTheFullRange) {
  // Left half of the plane scores high, right half low: a 4 x 1 picture reads near each end.
  std::vector<float> output(kBackgroundPlane);
  for (std::size_t i = 0; i < output.size(); ++i) output[i] = (i % 1024) < 512 ? 6.0f : -6.0f;
  // The logistic of 6 and -6 is about 0.9975 and 0.0025, which would give 254 and 1 without the
  // stretch. Mapping the lowest matte value to 0 and the highest to 255 gives the full range.
  EXPECT_EQ(*BackgroundMask::Alpha(output, 4, 1), (Bytes{255, 255, 0, 0}));
  // Columns 1023 and 1024 of a 2048-wide picture sample between cells 511 and 512.
  const Bytes wide = *BackgroundMask::Alpha(output, 2048, 1);
  EXPECT_EQ(wide[1023], 191);  // x = 511.25: 0.75 x 255 = 191.25
  EXPECT_EQ(wide[1024], 64);   // x = 511.75: 0.25 x 255 = 63.75
}

// When the lowest and highest values are equal there is no range to stretch and the scale would
// divide by zero. The defined answer is full opacity, whatever the constant is.
TEST(BackgroundMaskTest, AlphaOfAConstantOutputKeepsEveryPixel) {
  const std::vector<float> output(kBackgroundPlane, 0.3f);
  EXPECT_EQ(*BackgroundMask::Alpha(output, 3, 2), Bytes(6, 255));
}

TEST(BackgroundMaskTest, AlphaRefusesWrongSizes) {
  const std::vector<float> output(kBackgroundPlane);
  ExpectArgumentError([&] { BackgroundMask::Alpha(std::vector<float>(5), 1, 1); },
                      "The model output holds 1048576 values.", "output");
  // The output has the right length in this call and the next, which leaves the picture dimensions
  // as the fault; zero and negative sides are refused alike.
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { BackgroundMask::Alpha(output, 0, 1); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "width");
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { BackgroundMask::Alpha(output, 1, -1); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "height");
}

TEST(BackgroundMaskTest, ApplyAlphaMultipliesTheAlphaAndKeepsColours) {
  struct Case {
    std::uint8_t pixelAlpha, mask, expected;
  };
  // The product is divided by 255 and rounded to nearest: 100 x 128 = 12800 gives (12800 + 127) /
  // 255 = 50, and 1 x 128 gives (128 + 127) / 255 = 1. A mask of 255 leaves the alpha as it was.
  const Case cases[] = {{255, 128, 128}, {100, 128, 50}, {255, 255, 255}, {255, 0, 0}, {1, 128, 1}};
  for (const Case& c : cases) {
    const Bytes picture = {1, 2, 3, c.pixelAlpha};
    // The colour bytes stay 1, 2, 3 even at alpha 0, so the result is not premultiplied.
    EXPECT_EQ(*BackgroundMask::ApplyAlpha(picture, Bytes{c.mask}), (Bytes{1, 2, 3, c.expected}))
        << int(c.pixelAlpha) << " x " << int(c.mask);
  }
  // Eight bytes are two pixels, but there is one mask value.
  ExpectArgumentError([] { BackgroundMask::ApplyAlpha(Bytes(8), Bytes(1)); }, "The mask needs one value per pixel.",
                      "alpha");
}

// Random pixels of sizes that leave partial vector blocks and cells of unequal sizes, against the
// plain per-pixel formulas.
Bytes RandomPicture(std::int32_t width, std::int32_t height, unsigned seed) {
  Bytes picture(static_cast<std::size_t>(width) * height * 4);
  // The seed is a by-value parameter, so equal arguments give the same picture. The shift takes
  // higher bits because the lowest ones of this generator repeat quickly.
  for (std::uint8_t& byte : picture) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  return picture;
}

TEST(BackgroundMaskTest, FastPathsMatchThePlainFormulasOnRandomPictures) {
  struct Size {
    std::int32_t width, height;
  };
  // Over 1024 cells, 1037 columns give cells of one or two pixels and 2051 give two or three.
  // Sides of 3, 33 and 2 are smaller than the grid, so neighbouring cells repeat a pixel.
  for (const Size size : {Size{1037, 3}, Size{33, 1030}, Size{2051, 2}}) {
    const Bytes picture = RandomPicture(size.width, size.height, 7u * size.width);
    std::vector<float> input(BackgroundMask::kInputValues);
    BackgroundMask::ModelInput(picture, size.width, size.height, input);
    // Starts at 1 to match the floor used for black pictures, and the loop skips every fourth
    // byte, the alpha.
    double peak = 1;
    for (std::size_t i = 0; i < picture.size(); ++i) {
      if (i % 4 != 3) peak = std::max<double>(peak, picture[i]);
    }
    // Cell (row, column) of the grid covers picture rows and columns [k x side / 1024, (k + 1) x side / 1024), at least
    // one.
    const auto cover = [](std::int32_t k, std::int32_t side) {
      const std::int32_t begin = static_cast<std::int32_t>(std::int64_t{k} * side / 1024);
      // With 3 rows, cell 0 would span [0, 0) because 3 / 1024 truncates to 0; raising the end to
      // 1 keeps the later division by count valid.
      return std::pair{begin, std::max(begin + 1, static_cast<std::int32_t>(std::int64_t{k + 1} * side / 1024))};
    };
    for (const std::int32_t row : {0, 511, 1023}) {
      for (const std::int32_t column : {0, 700, 1023}) {
        const auto [y0, y1] = cover(row, size.height);
        const auto [x0, x1] = cover(column, size.width);
        double sums[3] = {};
        for (std::int32_t y = y0; y < y1; ++y) {
          for (std::int32_t x = x0; x < x1; ++x) {
            for (int c = 0; c < 3; ++c) sums[c] += picture[(static_cast<std::size_t>(y) * size.width + x) * 4 + 2 - c];
          }
        }
        const double count = static_cast<double>(y1 - y0) * (x1 - x0);
        const double means[] = {0.485, 0.456, 0.406}, deviations[] = {0.229, 0.224, 0.225};
        for (int c = 0; c < 3; ++c) {
          EXPECT_FLOAT_EQ(input[c * kBackgroundPlane + static_cast<std::size_t>(row) * 1024 + column],
                          Normalised(sums[c] / count, peak, means[c], deviations[c]))
              << size.width << "x" << size.height << " cell " << row << "," << column << " plane " << c;
        }
      }
    }

    std::vector<float> output(kBackgroundPlane);
    // Scores from -5 to 4.99 that jump between neighbouring cells, so a wrong cell or weight
    // changes the result noticeably.
    for (std::size_t i = 0; i < output.size(); ++i) output[i] = static_cast<float>((i * 7919) % 1000) / 100.0f - 5.0f;
    const Bytes alpha = *BackgroundMask::Alpha(output, size.width, size.height);
    ASSERT_EQ(alpha.size(), static_cast<std::size_t>(size.width) * size.height);
    // Starts from the opposite ends of the logistic's range, so the first score replaces both.
    float lo = 1, hi = 0;
    for (const float v : output) {
      lo = std::min(lo, 1.0f / (1.0f + std::exp(-v)));
      hi = std::max(hi, 1.0f / (1.0f + std::exp(-v)));
    }
    // The matte at a picture pixel: bilinear between cell centres, edges clamped.
    const auto matteAt = [&](std::int32_t x, std::int32_t y) {
      const auto sample = [](std::int32_t k, std::int32_t side) {
        // Pixel centres map to cell centres. For x = 0 in a width of 2051 this is 0.5 x 1024 /
        // 2051 - 0.5, about -0.25, which the clamp moves to cell 0.
        const double at = std::clamp((k + 0.5) * 1024.0 / side - 0.5, 0.0, 1023.0);
        const auto lower = static_cast<std::int32_t>(std::floor(at));
        // At the last cell the upper neighbour would be 1024, outside the plane, so it falls back
        // to 1023.
        return std::tuple{lower, std::min(lower + 1, 1023), at - lower};
      };
      const auto [r0, r1, rw] = sample(y, size.height);
      const auto [c0, c1, cw] = sample(x, size.width);
      // The logistic is applied to each cell before blending, as Alpha must do too.
      const auto m = [&](std::int32_t r, std::int32_t c) { return 1.0 / (1.0 + std::exp(-output[r * 1024 + c])); };
      const double top = m(r0, c0) + (m(r0, c1) - m(r0, c0)) * cw;
      const double bottom = m(r1, c0) + (m(r1, c1) - m(r1, c0)) * cw;
      return top + (bottom - top) * rw;
    };
    // Every row is checked for heights of 2 and 3, and every 147th for 1030, which keeps the slow
    // reference affordable.
    for (std::int32_t y = 0; y < size.height; y += std::max(1, size.height / 7)) {
      for (std::int32_t x = 0; x < size.width; ++x) {
        const double expected = (matteAt(x, y) - lo) / (hi - lo) * 255.0;
        // Rounding to a byte may move the value by up to 0.5. The extra 0.01 allows for the
        // difference between float steps and the doubles used here.
        ASSERT_NEAR(alpha[static_cast<std::size_t>(y) * size.width + x], expected, 0.51) << x << "," << y;
      }
    }

    const Bytes applied = *BackgroundMask::ApplyAlpha(picture, alpha);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
      const Bytes expected = {picture[4 * i], picture[4 * i + 1], picture[4 * i + 2],
                              static_cast<std::uint8_t>((picture[4 * i + 3] * alpha[i] + 127) / 255)};
      ASSERT_EQ(Bytes(applied.begin() + 4 * i, applied.begin() + 4 * i + 4), expected) << i;
    }
    // Cutout has to give the same bytes as Alpha followed by ApplyAlpha, so a change to either
    // path must be made in both.
    EXPECT_EQ(*BackgroundMask::Cutout(picture, size.width, size.height, output), applied);
  }
}

// Every alpha byte against the same float steps taken one pixel at a time: the logistic of each
// cell, the bilinear sample, the stretch and the rounding. Widths below and above the matte's, with
// partial blocks, and rows that start off any vector boundary.
TEST(BackgroundMaskTest, AlphaAndCutoutEqualTheFloatStepsPerPixel) {
  struct Size {
    std::int32_t width, height;
  };
  // A 1 x 1 picture samples halfway between cells 511 and 512 in both directions, since 0.5 x 1024
  // - 0.5 = 511.5.
  for (const Size size : {Size{1037, 3}, Size{4001, 2}, Size{1023, 3}, Size{13, 1031}, Size{1, 1}, Size{9, 2}}) {
    std::vector<float> output(kBackgroundPlane);
    unsigned seed = 11u * size.width;
    for (float& v : output) v = static_cast<float>((seed = seed * 1103515245u + 12345u) >> 16) / 3000.0f - 10.0f;
    const auto logistic = [](float v) { return 1.0f / (1.0f + std::exp(-v)); };
    // The logistic rises with its argument, so the extremes of the raw scores are also the
    // extremes of the matte and two evaluations are enough.
    const auto [lowest, highest] = std::minmax_element(output.begin(), output.end());
    const float lo = logistic(*lowest), scale = 255.0f / (logistic(*highest) - lo);
    Bytes expected(static_cast<std::size_t>(size.width) * size.height);
    for (std::int32_t y = 0; y < size.height; ++y) {
      const ModelCells::SamplePoint row = ModelCells::Sample(y, size.height, 1024);
      for (std::int32_t x = 0; x < size.width; ++x) {
        const ModelCells::SamplePoint column = ModelCells::Sample(x, size.width, 1024);
        const auto m = [&](std::int32_t r, std::int32_t c) { return logistic(output[r * 1024 + c]); };
        // Kept in float and in this order, across the columns first and then between the rows. The
        // bytes are compared exactly, so reordering the steps could shift a value across a
        // rounding boundary.
        const float top =
            m(row.Lower, column.Lower) + (m(row.Lower, column.Upper) - m(row.Lower, column.Lower)) * column.Weight;
        const float bottom =
            m(row.Upper, column.Lower) + (m(row.Upper, column.Upper) - m(row.Upper, column.Lower)) * column.Weight;
        // The lowest value is subtracted before scaling, and rounding to a byte comes last.
        expected[static_cast<std::size_t>(y) * size.width + x] =
            ToByte((top + (bottom - top) * row.Weight - lo) * scale);
      }
    }
    ASSERT_EQ(*BackgroundMask::Alpha(output, size.width, size.height), expected) << size.width << "x" << size.height;
    const Bytes picture = RandomPicture(size.width, size.height, 5u * size.height);
    // Uses the reference alpha rather than the one Alpha returned, so Cutout is checked
    // independently of it.
    EXPECT_EQ(*BackgroundMask::Cutout(picture, size.width, size.height, output),
              *BackgroundMask::ApplyAlpha(picture, expected))
        << size.width << "x" << size.height;
  }
}

TEST(BackgroundMaskTest, CutoutOfAConstantOutputCopiesThePictureAndRefusesWrongSizes) {
  const std::vector<float> output(kBackgroundPlane, -2.0f);
  const Bytes picture = RandomPicture(5, 3, 3);
  // A constant score gives a mask of 255 everywhere, and (a x 255 + 127) / 255 is a again, so the
  // random alpha bytes survive too.
  EXPECT_EQ(*BackgroundMask::Cutout(picture, 5, 3, output), picture);
  ExpectArgumentError([&] { BackgroundMask::Cutout(picture, 5, 3, std::vector<float>(5)); },
                      "The model output holds 1048576 values.", "output");
  // The picture has 5 x 3 x 4 = 60 bytes, so claiming a height of 2 makes it too long; a buffer
  // that is larger than needed is refused as well.
  ExpectArgumentError([&] { BackgroundMask::Cutout(picture, 5, 2, output); }, "A 5x2 BGRA picture is 40 bytes.",
                      "picture");
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { BackgroundMask::Cutout(picture, 0, 3, output); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "width");
}

}  // namespace
}  // namespace pelmorant
