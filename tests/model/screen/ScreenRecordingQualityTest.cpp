/*
 * Checks the arithmetic that turns a quality, a frame size and a frame rate into a bitrate, and
 * that bitrate into the bytes of ten minutes. The estimate builds on the bitrate, so a change to
 * the rounding or the saturation of the first shows in the second.
 */
#include "model/screen/ScreenRecordingQuality.h"

#include <gtest/gtest.h>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;

// The base rates hold for 1920 x 1080. The frame rate acts as a step, not as a factor: up to 30
// the base rate stays whole, and 31 already costs the same 1.5 times as 60.
TEST(ScreenRecordingQualityTest, BitrateScalesTheQualitysRateByPixelsAndFrameRate) {
  const struct {
    RecordingQuality Quality;
    int Width, Height, Fps;
    std::uint32_t Expected;
  } cases[] = {
      {RecordingQuality::Balanced, 1920, 1080, 30, 6'000'000},
      {RecordingQuality::Balanced, 1920, 1080, 60, 9'000'000},
      {RecordingQuality::Balanced, 1920, 1080, 31, 9'000'000},
      {RecordingQuality::Small, 1920, 1080, 30, 3'000'000},
      {RecordingQuality::High, 1920, 1080, 30, 12'000'000},
      // 4/9 of the pixels: 1,333,333.33 rounded.
      {RecordingQuality::Small, 1280, 720, 30, 1'333'333},
      // 5.787 rounds to 6, never 0.
      {RecordingQuality::High, 1, 1, 1, 6},
      // 1.447 rounds to 1.
      {RecordingQuality::Small, 1, 1, 30, 1},
      // A half rounds to even: 1080 / 2,073,600 x 3,000,000 = 1562.5 -> 1562.
      {RecordingQuality::Small, 40, 27, 30, 1562},
      // 2^31 x 2^31 pixels saturate.
      {RecordingQuality::High, 2147483647, 2147483647, 60, 4'294'967'295u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenRecordingQuality::Bitrate(c.Quality, c.Width, c.Height, c.Fps), c.Expected)
        << c.Width << "x" << c.Height << "@" << c.Fps;
  }
}

TEST(ScreenRecordingQualityTest, BitrateNamesTheArgumentItRefuses) {
  const auto balanced = RecordingQuality::Balanced;
  // The other arguments stay valid in each call, so the parameter named in the error can only be
  // the one under test.
  ExpectArgumentError([&] { ScreenRecordingQuality::Bitrate(balanced, 0, 1080, 30); },
                      "The value must be greater than zero.", "width");
  ExpectArgumentError([&] { ScreenRecordingQuality::Bitrate(balanced, 1920, -1, 30); },
                      "The value must be greater than zero.", "height");
  ExpectArgumentError([&] { ScreenRecordingQuality::Bitrate(balanced, 1920, 1080, 0); },
                      "The value must be greater than zero.", "fps");
  ExpectArgumentError<ArgumentOutOfRangeError>(
      [&] { ScreenRecordingQuality::Bitrate(static_cast<RecordingQuality>(3), 1920, 1080, 30); },
      "Unknown recording quality.", "quality");
}

TEST(ScreenRecordingQualityTest, EstimateAddsAFifteenthOverheadAndTheSoundTrack) {
  // Bits per second, x 600 seconds, / 8 bits: (6,900,000 + 192,000) x 75 = 531,900,000 bytes.
  EXPECT_EQ(ScreenRecordingQuality::EstimateBytesPer10Minutes(RecordingQuality::Balanced, 1920, 1080, 30, true),
            (6'000'000LL * 115 / 100 + 192'000) * 600 / 8);
  EXPECT_EQ(ScreenRecordingQuality::EstimateBytesPer10Minutes(RecordingQuality::Balanced, 1920, 1080, 30, false),
            6'000'000LL * 115 / 100 * 600 / 8);
  // 6 bit/s: 6.9 x 75 = 517.5 -> 518 (halves to even).
  EXPECT_EQ(ScreenRecordingQuality::EstimateBytesPer10Minutes(RecordingQuality::High, 1, 1, 1, false), 518);
  // Starts from the saturated bitrate: 4,294,967,295 x 1.15 + 192,000 = 4,939,404,389.25, and x 75
  // = 370,455,329,193.75. Rounding before the last step would lose the quarter and give ...175.
  // The product also needs more than 32 bits.
  EXPECT_EQ(ScreenRecordingQuality::EstimateBytesPer10Minutes(RecordingQuality::High, 2147483647, 2147483647, 60, true),
            370'455'329'194);  // ...193.75 rounded
}

}  // namespace
}  // namespace pelmorant
