#include "model/photo/PhotoAdjustments.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BlankPictures.h"

namespace pelmorant {
namespace {

using testing::Bgra;
using testing::Filled;
using testing::Painted;
using testing::PixelOf;

// One opaque pixel of grey level `level` through the adjustments.
std::uint8_t AdjustedLevel(const PhotoAdjustments& adjustments, std::uint8_t level) {
  return PixelOf(adjustments.Apply(Filled(1, 1, {level, level, level, 255})), 0, 0)[0];
}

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
  EXPECT_EQ(PixelOf(sharpened, 1, 0), (Bgra{150, 150, 150, 255}));
  EXPECT_EQ(PixelOf(sharpened, 0, 0), (Bgra{0, 0, 0, 255}));

  // Transparent neighbours do not count; the pixel itself always does.
  const PhotoPixels lonely = Painted(3, 3, [](std::int32_t x, std::int32_t y) {
    return x == 1 && y == 1 ? Bgra{90, 60, 30, 255} : Bgra{255, 255, 255, 0};
  });
  EXPECT_EQ(PixelOf(PhotoAdjustments{.Sharpen = 100}.Apply(lonely), 1, 1), (Bgra{90, 60, 30, 255}));
}

TEST(PhotoAdjustmentsTest, TransparentPixelsKeepAlphaZeroAndTheirColoursAreAdjusted) {
  const PhotoPixels clear = Filled(2, 2, {0, 0, 0, 0});
  EXPECT_EQ(PixelOf(PhotoAdjustments{.Brightness = 100}.Apply(clear), 1, 1), (Bgra{128, 128, 128, 0}));
}

TEST(PhotoAdjustmentsTest, NeutralReturnsThePictureAndRepeatsReturnTheSameResult) {
  const PhotoPixels picture = Filled(4, 3, {10, 20, 30, 255});
  EXPECT_EQ(PhotoAdjustments{}.Apply(picture), picture);

  const PhotoAdjustments brighter{.Brightness = 20};
  const PhotoPixels first = brighter.Apply(picture);
  EXPECT_NE(first, picture);
  EXPECT_EQ(brighter.Apply(picture), first);

  const PhotoPixels copy(*picture.Bgra(), picture.Width(), picture.Height());
  const PhotoPixels fromCopy = brighter.Apply(copy);
  EXPECT_NE(fromCopy, first);
  EXPECT_EQ(*fromCopy.Bgra(), *first.Bgra());

  const PhotoPixels darker = PhotoAdjustments{.Brightness = -20}.Apply(picture);
  EXPECT_NE(darker, first);
  EXPECT_NE(brighter.Apply(picture), first);  // the entry was replaced by the darker result
}

TEST(PhotoAdjustmentsTest, APictureOfTheSameArrayButAnotherShapeIsAdjustedAgain) {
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
    result = PhotoAdjustments{.Contrast = 40}.Apply(source).Bgra();
    EXPECT_FALSE(result.expired());
  }
  PhotoAdjustments{.Contrast = 40}.Apply(Filled(1, 1, {0, 0, 0, 255}));  // any later use drops it
  EXPECT_TRUE(result.expired());
}

TEST(PhotoAdjustmentsTest, OneThreadAndEightGiveTheSameBytes) {
  const auto make = [] {
    return Painted(97, 61, [](std::int32_t x, std::int32_t y) {
      return Bgra{std::uint8_t(x * 7 + y), std::uint8_t(x * y), std::uint8_t(255 - x), std::uint8_t((x + y) % 3 * 120)};
    });
  };
  const PhotoAdjustments all{.Brightness = 12, .Contrast = -30, .Saturation = 40, .Sharpen = 70};
  ThreadPool one(1), eight(8);
  EXPECT_EQ(*all.Apply(make(), one).Bgra(), *all.Apply(make(), eight).Bgra());
}

}  // namespace
}  // namespace pelmorant
