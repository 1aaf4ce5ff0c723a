/*
 * Checks the output size worked out for a crop, the file extensions and the default settings.
 */
#include "model/photo/PhotoOutput.h"

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

TEST(PhotoOutputTest, SizeForScalesTheCropByWidthOrPercent) {
  struct Case {
    PhotoOutput Output;
    PhotoRect Crop;
    PixelSize Size;
  };
  // The size never exceeds the crop: width 8000 stays 4000 and 250 percent acts as 100, while 0
  // percent acts as 1. Width 1600 scales the height by 0.4 to 1200. Sides are at least 1, and
  // halves round to even, so 10.5 gives 10 and 11.5 gives 12.
  const Case cases[] = {
      {{.ByWidth = true, .MaxWidth = 1600}, {0, 0, 4000, 3000}, {1600, 1200}},
      {{.ByWidth = true, .MaxWidth = 8000}, {0, 0, 4000, 3000}, {4000, 3000}},
      {{.ByWidth = true, .MaxWidth = 0}, {0, 0, 4000, 3000}, {1, 1}},
      {{.ByWidth = true, .MaxWidth = -5}, {0, 0, 4000, 3000}, {1, 1}},
      {{.Percent = 0}, {0, 0, 4000, 3000}, {40, 30}},
      {{.Percent = 250}, {0, 0, 4000, 3000}, {4000, 3000}},
      {{.Percent = 50}, {0, 0, 4000, 3000}, {2000, 1500}},
      {{.Percent = 100}, {3, 4, 0.4, 10.5}, {1, 10}},
      {{.Percent = 100}, {0, 0, 11.5, 12.5}, {12, 12}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Output.SizeFor(c.Crop), c.Size) << c.Output.ToString() << " " << c.Crop.ToString();
}

TEST(PhotoOutputTest, ExtensionsNameTheFormat) {
  EXPECT_EQ(PhotoOutput::ExtensionOf(PhotoFormat::Png), ".png");
  EXPECT_EQ(PhotoOutput::ExtensionOf(PhotoFormat::Jpeg), ".jpg");
  EXPECT_EQ(PhotoOutput::ExtensionOf(PhotoFormat::Webp), ".webp");
  // A value outside the named formats falls back to PNG's extension.
  EXPECT_EQ(PhotoOutput::ExtensionOf(static_cast<PhotoFormat>(7)), ".png");
}

TEST(PhotoOutputTest, StartsAsPngAtFullSize) {
  EXPECT_EQ(PhotoOutput{}.ToString(),
            "PhotoOutput { Format = Png, Quality = 90, ByWidth = False, Percent = 100, MaxWidth = 1920 }");
}

}  // namespace
}  // namespace pelmorant
