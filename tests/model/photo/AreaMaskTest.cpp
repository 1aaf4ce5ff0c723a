/*
 * Checks AreaMask on byte masks with one value per pixel, zero meaning unpainted, and on BGRA
 * pictures. Paint marks pixels, Box lays a box around them, ModelInput scales that box to three
 * colour planes and a mask plane of 512 x 512, and WriteBack samples the model's output back into
 * the painted pixels. Worked cases pin exact numbers, while the random cases recompute each result
 * with plain loops and compare it exactly. The seeds are fixed, so a failure repeats from run to
 * run.
 */
#include "model/photo/AreaMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "model/photo/ModelCells.h"
#include "model/photo/PixelBytes.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using Bytes = std::vector<std::uint8_t>;
// Image buffers hold three such planes one after another, red, green and blue, so c * kAreaPlane
// is where channel c starts.
constexpr std::size_t kAreaPlane = AreaMask::kMaskValues;

// Builds a width x height mask that is 255 inside the given rectangle and 0 elsewhere. The
// rectangle is not clipped, so it must lie inside the mask.
Bytes MaskWith(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y, std::int32_t w,
               std::int32_t h) {
  // The cast comes before the multiplication so that the product is formed as a std::size_t rather
  // than in 32 bits.
  Bytes mask(static_cast<std::size_t>(width) * height);
  for (std::int32_t row = y; row < y + h; ++row) {
    for (std::int32_t column = x; column < x + w; ++column) mask[static_cast<std::size_t>(row) * width + column] = 255;
  }
  return mask;
}

TEST(AreaMaskTest, BoxesAroundThePaintedArea) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    AreaBox painted;
    AreaBox expected;
  };
  // The side is the longer painted side plus a margin of at least 32 at both ends: one pixel gives
  // 1 + 2 x 32 = 65, and 300 gives 300 + 2 x 150 = 600. At the borders the box slides inwards and
  // keeps its size, as 4000 - 65 = 3935 shows. It shrinks where the picture is smaller than the
  // side, as 600 becomes 500 in the fourth case.
  const Case cases[] = {
      {"one pixel", 4000, 3000, {2000, 1500, 1, 1}, {1969, 1469, 65, 65}},
      {"one pixel at the top left", 4000, 3000, {3, 0, 1, 1}, {0, 0, 65, 65}},
      {"one pixel at the bottom right", 4000, 3000, {3999, 2999, 1, 1}, {3935, 2935, 65, 65}},
      {"300 x 100 in a picture 500 high", 2000, 500, {800, 200, 300, 100}, {650, 0, 600, 500}},
      {"larger than the picture", 100, 80, {10, 10, 70, 50}, {0, 0, 100, 80}},
  };
  for (const Case& c : cases) {
    const Bytes mask = MaskWith(c.width, c.height, c.painted.X, c.painted.Y, c.painted.Width, c.painted.Height);
    EXPECT_EQ(AreaMask::Box(mask, c.width, c.height), c.expected) << c.name;
  }
  // A mask with nothing painted has no box, which callers must tell apart from a box of some
  // default size.
  EXPECT_EQ(AreaMask::Box(Bytes(600), 30, 20), std::nullopt);
}

// Scattered pixels of any painted value, some at the ends of rows whose width leaves a partial
// word, against the painted rectangle found one pixel at a time and the box laid around it.
TEST(AreaMaskTest, BoxOfScatteredPixelsCentresOnTheirRectangle) {
  unsigned seed = 9;
  // A linear congruential step on the captured seed. The low bits of such a generator repeat
  // quickly, so the upper ones are used.
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (const std::int32_t width : {1003, 4000, 7, 61}) {
    for (int round = 0; round < 20; ++round) {
      const std::int32_t height = 1 + static_cast<std::int32_t>(next() % 300);
      Bytes mask(static_cast<std::size_t>(width) * height);
      const int pixels = 1 + static_cast<int>(next() % 4);
      for (int k = 0; k < pixels; ++k) {
        // About a third of the pixels fall in the last three columns, where a scan by whole words
        // has to handle the leftover bytes of a row.
        const std::int32_t x = next() % 3 == 0 ? width - 1 - static_cast<std::int32_t>(next() % 3) : next() % width;
        mask[static_cast<std::size_t>(next() % height) * width + std::max(x, 0)] =
            static_cast<std::uint8_t>(1 + next() % 255);
      }
      // Right and bottom are exclusive. The start values are the opposite extremes, so the first
      // painted pixel replaces them; at least one exists because pixels is 1 or more and each
      // value is nonzero.
      std::int32_t left = width, right = 0, top = height, bottom = 0;
      for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
          if (mask[static_cast<std::size_t>(y) * width + x] == 0) continue;
          left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y),
          bottom = std::max(bottom, y + 1);
        }
      }
      const std::int32_t longer = std::max(right - left, bottom - top);
      // The margin grows with the area: up to a longer side of 65 it is 32, from 66 on it is half
      // that side.
      const std::int32_t side = longer + 2 * std::max(32, longer / 2);
      const auto place = [&](std::int32_t begin, std::int32_t end, std::int32_t size) {
        const std::int32_t length = std::min(side, size);
        // The half extent rounds up and the half length rounds down, which fixes where odd sizes
        // land: one pixel at 2000 with side 65 starts at 2000 + 1 - 32 = 1969. The length is
        // capped first, so the upper clamp bound cannot be negative.
        return std::pair{std::clamp(begin + (end - begin + 1) / 2 - length / 2, 0, size - length), length};
      };
      const auto [x, boxWidth] = place(left, right, width);
      const auto [y, boxHeight] = place(top, bottom, height);
      EXPECT_EQ(AreaMask::Box(mask, width, height), (AreaBox{x, y, boxWidth, boxHeight})) << width << "x" << height;
    }
  }
}

TEST(AreaMaskTest, PaintSetsTheEllipseByPixelCentres) {
  Bytes mask(10 * 6);
  // The centre is (5, 3) with radii 2 across and 1 down. Distances run from pixel centres, so
  // column 3 gives (3.5 - 5) / 2 = -0.75.
  EXPECT_TRUE(AreaMask::Paint(mask, 10, 6, 5, 3, 2, 1));
  // Rows 2 and 3 have dy = -0.5 and 0.5; columns 3 and 6 have dx = -0.75 and 0.75 (0.8125 <= 1),
  // columns 2 and 7 lie outside; row 4 has dy = 1.5.
  EXPECT_EQ(mask, MaskWith(10, 6, 3, 2, 4, 2));
  // Painting over paint still counts; a brush wholly outside paints nothing.
  EXPECT_TRUE(AreaMask::Paint(mask, 10, 6, 5, 3, 1, 1));
  // The return value tells whether the brush covered a pixel, not whether a byte changed: the call
  // above succeeds on pixels that are already 255.
  EXPECT_FALSE(AreaMask::Paint(mask, 10, 6, -50, -50, 3, 3));
  // Zero radii cover nothing and must not lead to a division by zero that paints.
  EXPECT_FALSE(AreaMask::Paint(mask, 10, 6, 5, 3, 0, 0));
  EXPECT_EQ(mask, MaskWith(10, 6, 3, 2, 4, 2));
}

TEST(AreaMaskTest, MaskAndPictureChecksNameTheSizes) {
  // One byte short, so both calls below have to reject the length.
  Bytes mask(640 * 480 - 1);
  ExpectArgumentError([&] { AreaMask::Box(mask, 640, 480); }, "A 640x480 mask is 307200 bytes.", "mask");
  ExpectArgumentError([&] { AreaMask::Paint(mask, 640, 480, 1, 1, 1, 1); }, "A 640x480 mask is 307200 bytes.", "mask");
  // The mask length is wrong here too, so this also pins the order of checks: the dimensions are
  // refused before the length is compared.
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { AreaMask::Box(mask, 640, 0); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "height");
  // 65536 x 65536 wraps to 0 in 32 bits.
  ExpectArgumentError([] { AreaMask::Box(Bytes{}, 65536, 65536); }, "A 65536x65536 mask is 4294967296 bytes.", "mask");
  std::vector<float> image(AreaMask::kImageValues);
  std::vector<float> maskInput(kAreaPlane);
  const Bytes picture(4 * 4 * 4);
  const Bytes fourByFour(16, 255);
  // The image buffer stands in for the mask buffer and is three times too long. One message covers
  // both buffers, hence the empty parameter name.
  ExpectArgumentError(
      [&] {
        AreaMask::ModelInput(picture, 4, 4, fourByFour, {0, 0, 4, 4}, image, image);
      },
      "The model takes 786432 image values and 262144 mask values.", "");
  // The mask buffer has 262144 values, a third of what an output needs.
  ExpectArgumentError(
      [&] {
        AreaMask::WriteBack(picture, 4, 4, fourByFour, {0, 0, 4, 4}, maskInput);
      },
      "The model output holds 786432 values.", "output");
  ExpectArgumentError(
      [&] {
        AreaMask::WriteBack(Bytes(63), 4, 4, fourByFour, {0, 0, 4, 4}, image);
      },
      "A 4x4 BGRA picture is 64 bytes.", "picture");
  // One box for each way to leave a 4 x 4 picture: past the left, past the top, no width, no
  // height, past the right (3 + 2 = 5) and past the bottom.
  const AreaBox outside[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, 0, 2}, {0, 0, 2, 0}, {3, 0, 2, 2}, {0, 3, 2, 2}};
  for (const AreaBox& box : outside) {
    // Caught by hand because the offending box, carried as the error's actual value, is compared
    // as well as the message and the parameter.
    try {
      AreaMask::ModelInput(picture, 4, 4, fourByFour, box, image, maskInput);
      ADD_FAILURE() << box;
    } catch (const ArgumentOutOfRangeError& error) {
      EXPECT_EQ(error.Message(), "The box must lie inside the picture.");
      EXPECT_EQ(error.Parameter(), "box");
      EXPECT_EQ(error.ActualValue(), box.ToString());
    }
  }
}

TEST(AreaMaskTest, ModelInputAveragesTheBoxAndMarksPaintedCells) {
  // A 1024 x 2 box at (1, 1) of a 1026 x 4 picture: model column j averages box columns 2j, 2j + 1.
  const std::int32_t width = 1026;
  const std::int32_t height = 4;
  Bytes picture(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < picture.size(); i += 4) {
    const std::size_t x = (i / 4) % width;
    picture[i] = 51;                                                  // blue
    // Box column 0 is picture column 1, so each model cell pairs an odd column with an even one
    // and green averages (255 + 0) / 2 = 127.5.
    picture[i + 1] = x % 2 ? 255 : 0;                                 // green alternates
    picture[i + 2] = static_cast<std::uint8_t>(x < 513 ? 102 : 204);  // red by half
  }
  const Bytes mask = MaskWith(width, height, 3, 2, 1, 1);  // box column 2, box row 1
  // No valid result is negative, so a cell that was left unwritten shows up as -1.
  std::vector<float> image(AreaMask::kImageValues, -1);
  std::vector<float> maskInput(kAreaPlane, -1);
  AreaMask::ModelInput(picture, width, height, mask, {1, 1, 1024, 2}, image, maskInput);
  EXPECT_FLOAT_EQ(image[0], 102 / 255.0f);
  EXPECT_FLOAT_EQ(image[kAreaPlane], 127.5f / 255.0f);
  EXPECT_FLOAT_EQ(image[2 * kAreaPlane], 0.2f);
  // The last cell of the first row averages picture columns 1023 and 1024, both in the half with
  // red 204.
  EXPECT_FLOAT_EQ(image[511], 204 / 255.0f);
  EXPECT_FLOAT_EQ(image[kAreaPlane - 1], 204 / 255.0f);  // box row 1 repeats over rows 256..511
  // Box row 1 covers model rows 256..511; box column 2 lies in model column 1.
  for (std::size_t i = 0; i < kAreaPlane; ++i) {
    const bool painted = i / 512 >= 256 && i % 512 == 1;
    ASSERT_EQ(maskInput[i], painted ? 1.0f : 0.0f) << i;
  }
}

// Random colours and a random sparse mask in boxes narrower than the model's side, up to twice
// as wide and wider, and one whose cells are over 257 rows high (sums past 16 bits), against each
// cell's sums scaled one at a time: sum x 1 / (count x 255) in doubles, then a float.
TEST(AreaMaskTest, ModelInputEqualsTheCellSumsScaledOneAtATime) {
  unsigned seed = 5;
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<float> image(AreaMask::kImageValues);
  std::vector<float> maskInput(kAreaPlane);
  // 131600 rows over 512 cells give 257 or 258 rows each, and 258 x 255 = 65790 exceeds 65535. The
  // boxes start off the origin and end before the picture does, so a wrong offset or stride reads
  // other pixels.
  for (const AreaBox box :
       {AreaBox{3, 2, 300, 7}, AreaBox{1, 1, 600, 5}, AreaBox{0, 3, 1023, 2}, AreaBox{2, 0, 1037, 3},
        AreaBox{1, 2, 9, 600}, AreaBox{0, 1, 2, 131600}, AreaBox{1, 0, 2600, 2}}) {
    const std::int32_t width = box.X + box.Width + 3;
    const std::int32_t height = box.Y + box.Height + 1;
    Bytes picture(static_cast<std::size_t>(width) * height * 4);
    for (std::uint8_t& byte : picture) byte = static_cast<std::uint8_t>(next());
    Bytes mask(static_cast<std::size_t>(width) * height);
    // About one pixel in 97 is painted, which leaves a mix of painted and unpainted cells.
    for (std::uint8_t& byte : mask) byte = next() % 97 == 0 ? 255 : 0;
    AreaMask::ModelInput(picture, width, height, mask, box, image, maskInput);
    for (std::int32_t i = 0; i < AreaMask::kSide; ++i) {
      const ModelCells::Range rows = ModelCells::Cover(i, box.Height, AreaMask::kSide);
      for (std::int32_t j = 0; j < AreaMask::kSide; ++j) {
        const ModelCells::Range columns = ModelCells::Cover(j, box.Width, AreaMask::kSide);
        std::uint64_t sums[3] = {};
        bool painted = false;
        for (std::int32_t y = rows.Begin; y < rows.End; ++y) {
          for (std::int32_t x = columns.Begin; x < columns.End; ++x) {
            const std::size_t at = static_cast<std::size_t>(box.Y + y) * width + box.X + x;
            // Bytes lie as blue, green, red, so plane c reads byte 2 - c.
            for (int c = 0; c < 3; ++c) sums[c] += picture[at * 4 + 2 - c];
            // One painted pixel marks the whole cell; the mask is not averaged as the colours are.
            painted = painted || mask[at] != 0;
          }
        }
        const double count = static_cast<double>(rows.End - rows.Begin) * (columns.End - columns.Begin);
        const std::size_t cell = static_cast<std::size_t>(i) * AreaMask::kSide + j;
        for (int c = 0; c < 3; ++c) {
          // Exact equality, not a tolerance: the product is formed in doubles and rounded to float
          // once, and a different order of operations could change the last bit.
          ASSERT_EQ(image[c * kAreaPlane + cell],
                    static_cast<float>(static_cast<double>(sums[c]) * (1.0 / (count * 255.0))))
              << box.ToString() << " cell " << i << "," << j << " plane " << c;
        }
        ASSERT_EQ(maskInput[cell], painted ? 1.0f : 0.0f) << box.ToString() << " cell " << i << "," << j;
      }
    }
  }
}

// Constant output planes make every bilinear sample equal to its plane's value, so this case
// isolates the rounding, the clamping, the channel order and the choice of pixels.
TEST(AreaMaskTest, WriteBackChangesOnlyPaintedPixelsInsideTheBox) {
  const std::int32_t width = 8;
  const std::int32_t height = 6;
  Bytes picture(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
  // Painted: a 3 x 2 patch at (2, 2), and (7, 0) outside the box.
  Bytes mask = MaskWith(width, height, 2, 2, 3, 2);
  // Painted but outside the box, so it must come back as it was.
  mask[7] = 255;
  // Output: red 10.5 (rounds to 10), green 300 (clamps), blue 11.5 (rounds to 12).
  std::vector<float> output(AreaMask::kImageValues);
  // Output values are on the 0 to 255 scale, unlike the model's image input, which is on 0 to 1.
  // Both halves round to the even neighbour: 10.5 to 10 and 11.5 to 12.
  std::fill_n(output.begin(), kAreaPlane, 10.5f);
  std::fill_n(output.begin() + kAreaPlane, kAreaPlane, 300.0f);
  std::fill_n(output.begin() + 2 * kAreaPlane, kAreaPlane, 11.5f);
  const AreaBox box{1, 1, 5, 4};
  const Bytes result = *AreaMask::WriteBack(picture, width, height, mask, box, output);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
      const bool changed = x >= 2 && x < 5 && y >= 2 && y < 4;
      // The fourth byte is taken from the picture even for changed pixels, because the model
      // output has no alpha plane.
      const Bytes expected =
          changed ? Bytes{12, 255, 10, picture[at + 3]} : Bytes(picture.begin() + at, picture.begin() + at + 4);
      EXPECT_EQ(Bytes(result.begin() + at, result.begin() + at + 4), expected) << x << "," << y;
    }
  }
}

// Random colours, a random sparse mask (with rows painted nowhere) and boxes narrower and wider
// than the model's side, against Bilinear and ToByte one pixel at a time.
TEST(AreaMaskTest, WriteBackEqualsTheBilinearSampleAtEveryPaintedPixel) {
  unsigned seed = 3;
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<float> output(AreaMask::kImageValues);
  // Values run from -20 to 279.99, so both ends of the byte range get clamped.
  for (float& v : output) v = static_cast<float>(next() % 30000) / 100.0f - 20.0f;
  for (const AreaBox box :
       {AreaBox{3, 2, 600, 7}, AreaBox{0, 5, 300, 4}, AreaBox{1, 0, 1037, 3}, AreaBox{2, 1, 13, 9}}) {
    const std::int32_t width = box.X + box.Width + 2;
    const std::int32_t height = box.Y + box.Height + 1;
    Bytes picture(static_cast<std::size_t>(width) * height * 4);
    for (std::uint8_t& byte : picture) byte = static_cast<std::uint8_t>(next());
    Bytes mask(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < mask.size(); ++i) {
      // Rows 1, 4, 7 and so on stay unpainted. Elsewhere about one pixel in four gets a value from
      // 1 to 255, since any nonzero byte counts as painted.
      if ((i / width) % 3 != 1 && next() % 4 == 0) mask[i] = static_cast<std::uint8_t>(1 + next() % 255);
    }
    const Bytes result = *AreaMask::WriteBack(picture, width, height, mask, box, output);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * width + x;
        Bytes expected(picture.begin() + at * 4, picture.begin() + at * 4 + 4);
        // The mask covers the whole picture, so pixels painted beyond the box occur here and must
        // keep their bytes.
        const bool inside = x >= box.X && x < box.X + box.Width && y >= box.Y && y < box.Y + box.Height;
        if (inside && mask[at] != 0) {
          // Sampling positions count from the box's corner, not the picture's, because the model
          // saw the box alone.
          const ModelCells::SamplePoint row = ModelCells::Sample(y - box.Y, box.Height, AreaMask::kSide);
          const ModelCells::SamplePoint column = ModelCells::Sample(x - box.X, box.Width, AreaMask::kSide);
          for (int c = 0; c < 3; ++c) {
            expected[2 - c] =
                ToByte(ModelCells::Bilinear(output.data() + c * kAreaPlane, AreaMask::kSide, row, column));
          }
        }
        ASSERT_EQ(Bytes(result.begin() + at * 4, result.begin() + at * 4 + 4), expected)
            << box.ToString() << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace pelmorant
