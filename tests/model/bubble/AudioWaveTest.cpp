/*
 * Tests the level smoothing and the drawing of the audio waveform. Follow is checked as a pure
 * function of level, target and elapsed time; Render is checked through WaveBar, which draws one
 * picture into its own BGRA buffer and lets the tests read single pixels or find a column's peak.
 */
#include "model/bubble/AudioWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;

TEST(AudioWaveTest, FollowRisesFastAndFallsSlowly) {
  struct Case {
    double Current, Target, Dt, Expected;
  };
  // The time constants are 0.03 s rising and 0.35 s falling, so one constant covers 1 - 1/e of the
  // way. A target of 7 counts as 1, NaN as 0, and a negative time changes nothing.
  for (const Case& c : {Case{0, 1, 0, 0}, Case{0, 1, 0.03, 1 - std::exp(-1.0)}, Case{1, 0, 0.35, std::exp(-1.0)},
                        Case{0.5, 0.5, 1, 0.5}, Case{0, 7, 100, 1}, Case{0.5, std::nan(""), 100, 0},
                        Case{0.3, 1, -1, 0.3}}) {
    EXPECT_NEAR(AudioWave::Follow(c.Current, c.Target, c.Dt), c.Expected, 1e-12)
        << c.Current << " -> " << c.Target << " in " << c.Dt;
  }
}

TEST(AudioWaveTest, RenderRefusesAShortBufferAndDrawsNothingWhenEmpty) {
  // One byte short of 10 * 5 * 4 = 200. The fill of 7 shows at the end that neither the refused
  // call nor the empty sizes wrote anything.
  std::vector<std::uint8_t> pixels(199, 7);
  ExpectArgumentError([&] { AudioWave::Render(pixels, 10, 5, 0.5, 0); }, "A 10x5 waveform needs 200 bytes.", "bgra");
  AudioWave::Render(pixels, 0, 5, 0.5, 0);
  AudioWave::Render(pixels, 10, -1, 0.5, 0);
  EXPECT_EQ(pixels, std::vector<std::uint8_t>(199, 7));
}

struct WaveBar {
  int Width, Height;
  std::vector<std::uint8_t> Pixels;
  // Pixels must be declared after Width and Height and be allocated here, before Render draws into
  // it.
  WaveBar(int width, int height, double level, double phase) : Width(width), Height(height), Pixels(std::size_t(width) * height * 4) {
    AudioWave::Render(Pixels, width, height, level, phase);
  }
  const std::uint8_t* At(int x, int y) const { return &Pixels[(std::size_t(y) * Width + x) * 4]; }
  // The first row of the column's most opaque pixels.
  int Brightest(int x) const {
    int best = 0;
    for (int y = 1; y < Height; ++y)
      if (At(x, y)[3] > At(x, best)[3]) best = y;
    return best;
  }
};

TEST(AudioWaveTest, SilenceIsOneGlowingLineOnTheCentreInPremultipliedColour) {
  const WaveBar bar(480, 96, 0, 1.3);
  for (int x : {0, 240, 479}) {
    EXPECT_EQ(bar.At(x, 48)[3], 255) << x;
    EXPECT_LT(bar.At(x, 0)[3], 8) << x;
  }
  for (std::size_t i = 0; i < bar.Pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c) ASSERT_LE(bar.Pixels[i + c], bar.Pixels[i + 3]) << i;
  // Cyan-blue on the left, violet on the right, away from the white core.
  EXPECT_LT(bar.At(2, 40)[2], bar.At(477, 40)[2]);
  // Bytes are in the order blue, green, red, alpha: towards the right red rises and green falls.
  EXPECT_GT(bar.At(2, 40)[1], bar.At(477, 40)[1]);
}

TEST(AudioWaveTest, ALoudLevelMovesTheLinesAwayFromTheCentreButNotAtTheEnds) {
  const WaveBar loud(480, 96, 1, 0);
  int furthest = 0;
  for (int x = 0; x < 480; ++x) furthest = std::max(furthest, std::abs(loud.Brightest(x) - 48));
  EXPECT_GT(furthest, 20);
  // At the ends the waves taper onto the centre line: the columns look as in silence.
  const WaveBar silent(480, 96, 0, 0);
  for (int x : {0, 479})
    for (int y = 0; y < 96; ++y) ASSERT_LE(std::abs(loud.At(x, y)[3] - silent.At(x, y)[3]), 8) << x << ", " << y;
  // The phase wraps seamlessly.
  const WaveBar before(120, 24, 1, 0.25), after(120, 24, 1, 0.25 + AudioWave::kPhaseWrap);
  // One level of tolerance absorbs the floating-point difference between the two phases.
  for (std::size_t i = 0; i < before.Pixels.size(); ++i) ASSERT_LE(std::abs(before.Pixels[i] - after.Pixels[i]), 1) << i;
}

}  // namespace
}  // namespace pelmorant
