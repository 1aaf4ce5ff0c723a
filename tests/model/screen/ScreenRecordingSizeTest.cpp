/*
 * Checks the pixel geometry of a recording: Crop cuts the chosen part out of a picture, Fit picks
 * the size of the video, and Letterbox places a source inside a frame. Even sides run through all
 * of them, and Even holds the rule for a single value. Results without usable area come back as an
 * error or as no value, not as an empty rectangle.
 */
#include "model/screen/ScreenRecordingSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmorant {
namespace {

// One factor serves both sides: 5120 x 1440 is scaled by 4096 / 5120 = 0.8 to 4096 x 1152. Evening
// goes down, 1921 to 1920, except that a side of 1 rises to 2.
TEST(ScreenRecordingSizeTest, FitScalesDownToFourThousandNinetySixAndMakesSidesEven) {
  const struct {
    int Width, Height;
    PixelSize Expected;
  } cases[] = {
      {1920, 1080, {1920, 1080}}, {5120, 1440, {4096, 1152}}, {1, 1, {2, 2}},         {1921, 1081, {1920, 1080}},
      {4096, 4096, {4096, 4096}}, {8192, 100, {4096, 50}},    {100, 8192, {50, 4096}}, {3, 5, {2, 4}},
  };
  for (const auto& c : cases) {
    const auto fit = ScreenRecordingSize::Fit(c.Width, c.Height);
    ASSERT_TRUE(fit.Ok()) << c.Width << "x" << c.Height;
    EXPECT_EQ(fit.Value(), c.Expected) << c.Width << "x" << c.Height;
  }
}

TEST(ScreenRecordingSizeTest, FitRefusesASideOfZeroOrLess) {
  const struct {
    int Width, Height;
    const char* Message;
  } cases[] = {
      {0, 600, "Cannot record a source of size 0x600."},
      {800, -1, "Cannot record a source of size 800x-1."},
      {0, 0, "Cannot record a source of size 0x0."},
  };
  for (const auto& c : cases) {
    const auto fit = ScreenRecordingSize::Fit(c.Width, c.Height);
    EXPECT_EQ(fit.Error(), c.Message);
    // A refused size still has a readable value, the default PixelSize, beside its message.
    EXPECT_EQ(fit.Value(), PixelSize{});
  }
}

// The offset is (frame - drawn) / 4 x 2 in whole numbers, which keeps it even: (1920 - 606) / 4 =
// 328, doubled 656. Centring by plain halves would give 657.
TEST(ScreenRecordingSizeTest, LetterboxCentresThePictureWithEvenOffsets) {
  const struct {
    PixelSize Source, Frame;
    PixelRect Expected;
  } cases[] = {
      {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
      // 1080 x 1080 / 1920 = 607.5, truncated and made even.
      {{1080, 1920}, {1920, 1080}, {656, 0, 606, 1080}},
      // Wider than the frame: full width, height 1920 x 1080 / 2560 = 810 -> Y = (1080 - 810) / 4 x 2.
      {{2560, 1080}, {1920, 1080}, {0, 134, 1920, 810}},
      {{1, 1}, {1920, 1080}, {420, 0, 1080, 1080}},
      // A drawn side is never above the frame's.
      {{1000, 1001}, {1000, 1000}, {0, 0, 998, 1000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenRecordingSize::Letterbox(c.Source, c.Frame), c.Expected) << c.Source << " in " << c.Frame;
  }
}

TEST(ScreenRecordingSizeTest, LetterboxOfASourceWithoutAreaIsNone) {
  for (const PixelSize source : {PixelSize{0, 1080}, PixelSize{1920, 0}, PixelSize{-4, 4}}) {
    EXPECT_EQ(ScreenRecordingSize::Letterbox(source, {1920, 1080}), std::nullopt) << source;
  }
}

// Clipping comes before evening: the part from -50 with width 151 ends at 101, which leaves 101
// pixels from 0 and then 100. A single remaining pixel evens to nothing, so there is no part. In
// the last case 10 + 2,147,483,647 does not fit in 32 bits, so the edge needs a wider type.
TEST(ScreenRecordingSizeTest, CropClipsThePartToThePictureWithEvenSides) {
  const PixelSize picture{1921, 1081};
  const struct {
    const char* Case;
    std::optional<PixelRect> Part;
    std::optional<PixelRect> Expected;
  } cases[] = {
      {"no part: the odd size unchanged", std::nullopt, PixelRect{0, 0, 1921, 1081}},
      {"inside, width 301", PixelRect{10, 20, 301, 200}, PixelRect{10, 20, 300, 200}},
      {"reaching left and up", PixelRect{-50, -10, 151, 111}, PixelRect{0, 0, 100, 100}},
      {"reaching right and down", PixelRect{1900, 1000, 500, 500}, PixelRect{1900, 1000, 20, 80}},
      {"wholly outside", PixelRect{3000, 10, 100, 100}, std::nullopt},
      {"one pixel wide left", PixelRect{1920, 10, 100, 100}, std::nullopt},
      {"one pixel high left", PixelRect{10, -99, 100, 100}, std::nullopt},
      {"two pixels left", PixelRect{1919, 1079, 9, 9}, PixelRect{1919, 1079, 2, 2}},
      {"no wrap at the 32-bit edge", PixelRect{10, 10, 2147483647, 2147483647}, PixelRect{10, 10, 1910, 1070}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenRecordingSize::Crop(c.Part, picture), c.Expected) << c.Case;
}

// The range must be settled before the conversion to int, because converting NaN or a double
// outside int's range is undefined in C++. 2,147,483,646 is the largest even int.
TEST(ScreenRecordingSizeTest, EvenTruncatesSaturatesAndIsAtLeastTwo) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double Value;
    int Expected;
  } cases[] = {
      {607.5, 606},         {7.99, 6},          {8, 8},   {2.9, 2}, {1, 2}, {0, 2}, {-7, 2}, {-1e300, 2},
      {nan, 2},             {2147483648.0, 2147483646}, {1e300, 2147483646}, {std::numeric_limits<double>::infinity(), 2147483646},
      {2147483645.0, 2147483644},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenRecordingSize::Even(c.Value), c.Expected) << c.Value;
}

}  // namespace
}  // namespace pelmorant
