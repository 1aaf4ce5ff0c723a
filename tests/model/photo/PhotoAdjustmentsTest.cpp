/*
 * Checks colour adjustments on small painted pictures, first against results worked out by hand,
 * then against a plain reference that handles one pixel at a time. The order is sharpening, then
 * the brightness and contrast table, then saturation, and alpha passes through unchanged. Other
 * tests pin down how results are remembered for a source picture: when the same one is returned,
 * when it is replaced and when it is freed. The thread and kernel tests demand identical bytes, so
 * a faster path may not round differently.
 */
#include "model/photo/PhotoAdjustments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "BlankPictures.h"
#include "model/photo/PixelBytes.h"

namespace pelmorant {
namespace {

using testing::Bgra;
using testing::Filled;
using testing::Painted;
using testing::PixelOf;

// One opaque pixel of grey level `level` through the adjustments.
std::uint8_t AdjustedLevel(const PhotoAdjustments& adjustments, std::uint8_t level) {
  // All three colour channels hold the same level, so reading the first one is enough.
  return PixelOf(adjustments.Apply(Filled(1, 1, {level, level, level, 255})), 0, 0)[0];
}

// A level v becomes (v - 127.5) * factor + 127.5 + brightness, rounded and limited to a byte.
// Brightness 100 adds 127.5, so 0 gives 128. Contrast 100 has factor 4, so 137 gives 9.5 * 4 +
// 127.5 = 165.5 and then 166; contrast -100 has factor 0 and sends all levels to 128. Settings
// beyond 100 either way act like 100.
TEST(PhotoAdjustmentsTest, BrightnessAndContrastFollowTheLevelTable) {
  struct Case {
    PhotoAdjustments Adjustments;
    std::uint8_t In;
    std::uint8_t Out;
  };
  const Case cases[] = {
      {{.Brightness = 100}, 0, 128},  {{.Brightness = 100}, 200, 255}, {{.Brightness = -100}, 255, 128},
      {{.Brightness = -100}, 100, 0}, {{.Brightness = 150}, 0, 128},   {{.Brightness = -150}, 100, 0},
      {{.Contrast = -100}, 0, 128},   {{.Contrast = -100}, 255, 128},  {{.Contrast = -100}, 77, 128},
      {{.Contrast = 100}, 137, 166},  {{.Contrast = 100}, 120, 98},    {{.Contrast = 100}, 200, 255},
      {{.Contrast = 250}, 137, 166},  {{.Contrast = 50}, 100, 59},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdjustedLevel(c.Adjustments, c.In), c.Out) << c.Adjustments.ToString() << " on " << int(c.In);
  }
}

TEST(PhotoAdjustmentsTest, SaturationMovesAwayFromTheGreyLevelAndGreyscaleWins) {
  // The grey level of this pixel is 0.114 * 100 + 0.587 * 50 = 40.75. Saturation 100 doubles the
  // distances from it: 159.25, 59.25 and -40.75, stored as 159, 59 and 0. With saturation -100 or
  // greyscale the distances vanish and all channels become 41.
  const PhotoPixels picture = Filled(1, 1, {100, 50, 0, 255});
  EXPECT_EQ(PixelOf(PhotoAdjustments{.Saturation = 100}.Apply(picture), 0, 0), (Bgra{159, 59, 0, 255}));
  EXPECT_EQ(PixelOf(PhotoAdjustments{.Saturation = -100}.Apply(picture), 0, 0), (Bgra{41, 41, 41, 255}));
  EXPECT_EQ(PixelOf(PhotoAdjustments{.Saturation = 50, .Grayscale = true}.Apply(picture), 0, 0),
            (Bgra{41, 41, 41, 255}));
}

TEST(PhotoAdjustmentsTest, SharpeningPushesAwayFromTheMeanOfOpaqueNeighbours) {
  const PhotoPixels row = Painted(3, 1, [](std::int32_t x, std::int32_t) {
    return x == 1 ? Bgra{90, 90, 90, 255} : Bgra{0, 0, 0, 255};
  });
  const PhotoPixels sharpened = PhotoAdjustments{.Sharpen = 50}.Apply(row);
  // Strength 50 adds the full distance from the mean once: the mean is (0 + 90 + 0) / 3 = 30, so
  // 90 becomes 150. The left pixel has mean 45 and would fall to -45, which is limited to 0.
  EXPECT_EQ(PixelOf(sharpened, 1, 0), (Bgra{150, 150, 150, 255}));
  EXPECT_EQ(PixelOf(sharpened, 0, 0), (Bgra{0, 0, 0, 255}));

  // Transparent neighbours do not count; the pixel itself always does.
  const PhotoPixels lonely = Painted(3, 3, [](std::int32_t x, std::int32_t y) {
    return x == 1 && y == 1 ? Bgra{90, 60, 30, 255} : Bgra{255, 255, 255, 0};
  });
  // With all eight neighbours skipped the mean is the pixel itself, so even full strength changes
  // nothing. Counting the white but transparent ones would darken it.
  EXPECT_EQ(PixelOf(PhotoAdjustments{.Sharpen = 100}.Apply(lonely), 1, 1), (Bgra{90, 60, 30, 255}));
}

TEST(PhotoAdjustmentsTest, TransparentPixelsKeepAlphaZeroAndTheirColoursAreAdjusted) {
  const PhotoPixels clear = Filled(2, 2, {0, 0, 0, 0});
  EXPECT_EQ(PixelOf(PhotoAdjustments{.Brightness = 100}.Apply(clear), 1, 1), (Bgra{128, 128, 128, 0}));
}

TEST(PhotoAdjustmentsTest, NeutralReturnsThePictureAndRepeatsReturnTheSameResult) {
  const PhotoPixels picture = Filled(4, 3, {10, 20, 30, 255});
  // Neutral settings hand back a picture equal to the source, which by the checks below means the
  // same pixel array and not merely the same colours.
  EXPECT_EQ(PhotoAdjustments{}.Apply(picture), picture);

  const PhotoAdjustments brighter{.Brightness = 20};
  const PhotoPixels first = brighter.Apply(picture);
  EXPECT_NE(first, picture);
  EXPECT_EQ(brighter.Apply(picture), first);

  // The copy has the same bytes in an array of its own. Its result is computed anew and compares
  // unequal to the first, although the bytes agree.
  const PhotoPixels copy(*picture.Bgra(), picture.Width(), picture.Height());
  const PhotoPixels fromCopy = brighter.Apply(copy);
  EXPECT_NE(fromCopy, first);
  EXPECT_EQ(*fromCopy.Bgra(), *first.Bgra());

  const PhotoPixels darker = PhotoAdjustments{.Brightness = -20}.Apply(picture);
  EXPECT_NE(darker, first);
  EXPECT_NE(brighter.Apply(picture), first);  // the entry was replaced by the darker result
}

TEST(PhotoAdjustmentsTest, APictureOfTheSameArrayButAnotherShapeIsAdjustedAgain) {
  // Six pixels of four bytes fit both 3 by 2 and 2 by 3, and both pictures share this array. A
  // remembered result must therefore be matched on the shape as well as on the array, or the
  // second call would return the wide picture.
  const auto bytes = std::make_shared<const PhotoPixels::Bytes>(PhotoPixels::Bytes(6 * 4, 100));
  const PhotoAdjustments adjustments{.Sharpen = 30};
  const PhotoPixels wide = adjustments.Apply(PhotoPixels(bytes, 3, 2));
  const PhotoPixels tall = adjustments.Apply(PhotoPixels(bytes, 2, 3));
  EXPECT_EQ(tall.Width(), 2);
  EXPECT_EQ(tall.Height(), 3);
  EXPECT_NE(wide, tall);
}

TEST(PhotoAdjustmentsTest, FreeingTheSourceFreesItsResult) {
  std::weak_ptr<const PhotoPixels::Bytes> result;
  {
    const PhotoPixels source = Filled(8, 8, {1, 2, 3, 255});
    // Only a weak reference is kept, and the returned picture dies at the end of this statement.
    // That the result is still alive on the next line shows that the adjustments hold on to it
    // while the source lives.
    result = PhotoAdjustments{.Contrast = 40}.Apply(source).Bgra();
    EXPECT_FALSE(result.expired());
  }
  PhotoAdjustments{.Contrast = 40}.Apply(Filled(1, 1, {0, 0, 0, 255}));  // any later use drops it
  EXPECT_TRUE(result.expired());
}

TEST(PhotoAdjustmentsTest, OneThreadAndEightGiveTheSameBytes) {
  // Each call paints a new array, so the second run cannot be answered with the remembered result
  // of the first. The alpha values 0, 120 and 240 mix transparent pixels among the neighbours.
  const auto make = [] {
    return Painted(97, 61, [](std::int32_t x, std::int32_t y) {
      return Bgra{std::uint8_t(x * 7 + y), std::uint8_t(x * y), std::uint8_t(255 - x), std::uint8_t((x + y) % 3 * 120)};
    });
  };
  const PhotoAdjustments all{.Brightness = 12, .Contrast = -30, .Saturation = 40, .Sharpen = 70};
  ThreadPool one(1), eight(8);
  EXPECT_EQ(*all.Apply(make(), one).Bgra(), *all.Apply(make(), eight).Bgra());
}

// The adjustments pixel by pixel, as first written: the reference for the row kernels.
PhotoPixels::Bytes AdjustedOneByOne(const PhotoPixels::Bytes& bgra, std::int32_t width, std::int32_t height,
                                    const PhotoAdjustments& adjustments) {
  const double brightness = std::clamp(adjustments.Brightness, -100, 100) * 255 / 200.0;
  const std::int32_t contrast = std::clamp(adjustments.Contrast, -100, 100);
  // Both branches meet at 1 for contrast 0. Downward the factor falls to 0 at -100; upward it
  // climbs faster, to 2.5 at 50 and 4 at 100.
  const double factor = contrast < 0 ? contrast / 100.0 + 1 : 1 + 0.03 * contrast;
  std::uint8_t levels[256];
  for (int v = 0; v < 256; ++v) levels[v] = ToByte((v - 127.5) * factor + 127.5 + brightness);
  // Greyscale overrides the saturation setting by forcing the factor to 0; otherwise it runs from
  // 0 to 2, with 1 for no change.
  const double saturation = adjustments.Grayscale ? 0 : std::clamp(adjustments.Saturation, -100, 100) / 100.0 + 1;
  const double sharpen = std::clamp(adjustments.Sharpen, 0, 100) / 50.0;
  PhotoPixels::Bytes out(bgra.size());
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* in = bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      double v[3] = {double(in[0]), double(in[1]), double(in[2])};
      if (sharpen > 0) {
        // The sum starts with the pixel itself, transparent or not, so count is at least 1 and the
        // division below cannot be by zero.
        double sums[3] = {v[0], v[1], v[2]};
        int count = 1;
        // The window is cut off at the picture's borders, so a corner pixel averages at most four
        // pixels and an inner one at most nine.
        for (std::int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
          for (std::int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
            const std::uint8_t* p = bgra.data() + (static_cast<std::size_t>(ny) * width + nx) * 4;
            if ((nx == x && ny == y) || p[3] == 0) continue;
            for (int c = 0; c < 3; ++c) sums[c] += p[c];
            ++count;
          }
        }
        // The neighbours are read from the source bytes and not from out, so the result does not
        // depend on the order in which pixels are visited.
        for (int c = 0; c < 3; ++c) v[c] += sharpen * (v[c] - sums[c] / count);
      }
      // The sharpened value may be fractional or outside 0 to 255, so it is rounded and limited to
      // a byte before it serves as an index.
      for (double& channel : v) channel = levels[ToByte(channel)];
      if (saturation != 1) {
        // Grey is taken after the level table, and the weights follow the byte order B, G, R.
        const double grey = 0.114 * v[0] + 0.587 * v[1] + 0.299 * v[2];
        for (double& channel : v) channel = (channel - grey) * saturation + grey;
      }
      std::uint8_t* o = out.data() + (in - bgra.data());
      for (int c = 0; c < 3; ++c) o[c] = ToByte(v[c]);
      o[3] = in[3];
    }
  }
  return out;
}

TEST(PhotoAdjustmentsTest, RowKernelsMatchThePixelByPixelFormulas) {
  // Random colours, a quarter of the pixels fully transparent; widths of whole groups of eight and
  // widths that leave partial ones.
  unsigned seed = 12345;
  // A fixed seed gives the same pictures on each run, so a failure can be repeated. The shift
  // drops the low bits, which repeat with short periods in this kind of generator.
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  // The sets switch the stages on and off in different combinations; the last one uses the level
  // table alone.
  const PhotoAdjustments cases[] = {
      {.Sharpen = 50},
      {.Brightness = 10, .Contrast = 15, .Saturation = 20, .Sharpen = 50, .Grayscale = true},
      {.Brightness = -40, .Contrast = -70, .Saturation = -30},
      {.Contrast = 100, .Saturation = 100, .Sharpen = 100},
      {.Brightness = 5, .Contrast = 40, .Sharpen = 75},
      {.Saturation = -60, .Sharpen = 35, .Grayscale = true},
      {.Brightness = 100}};
  for (const std::int32_t width : {1, 2, 7, 8, 17, 33}) {
    // Five rows give a first, a last and inner rows, whose neighbour windows differ.
    const std::int32_t height = 5;
    PhotoPixels::Bytes bgra(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < bgra.size(); ++i) {
      bgra[i] = static_cast<std::uint8_t>(next());
      // Byte 3 of a pixel is its alpha. The second random number is drawn only for alpha bytes,
      // and zero in one of four draws clears the alpha.
      if (i % 4 == 3 && next() % 4 == 0) bgra[i] = 0;
    }
    const PhotoPixels picture(bgra, width, height);
    for (const PhotoAdjustments& adjustments : cases) {
      EXPECT_EQ(*adjustments.Computed(picture).Bgra(), AdjustedOneByOne(bgra, width, height, adjustments))
          << adjustments.ToString() << " width " << width;
    }
  }
}

}  // namespace
}  // namespace pelmorant
