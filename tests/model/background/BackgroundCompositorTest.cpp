/*
 * Tests the compositor that puts a person from a 1920x1080 NV12 frame in front of another
 * background, with a 256x160 mask deciding how the two mix. ModelInput makes the scaled-down RGB
 * floats, UpdateMask takes a mask and smooths it with the one before, Blur makes a background out
 * of the frame, and Compose mixes the two by the enlarged mask; ComposeBlurred does both in one
 * go. The mask state lasts until ForgetMask, so the order of mask calls shapes the output. Several
 * expected results come from plain reference code that repeats the arithmetic sample by sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/background/BackgroundCompositor.h"
#include "model/core/Rounding.h"
#include "model/frames/Bt601.h"
#include "support/ArgumentErrors.h"
#include "support/Nv12Picture.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using testing::Nv12Picture;

// 1920 x 1080 luma bytes plus half as many for chroma, which has 540 rows of 960 interleaved
// pairs.
constexpr std::size_t kFrameBytes = 3'110'400;
constexpr std::size_t kLumaBytes = 2'073'600;

// A compact frame: luma y, every chroma pair (u, v).
std::vector<std::uint8_t> FlatFrame(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  std::vector<std::uint8_t> frame(kFrameBytes, y);
  for (std::size_t i = kLumaBytes; i < kFrameBytes; i += 2) frame[i] = u, frame[i + 1] = v;
  return frame;
}

// Joins the two planes without padding, the layout that Compose and Blur write.
std::vector<std::uint8_t> Picture(const Nv12Picture& picture) {
  std::vector<std::uint8_t> frame(picture.LumaPlane);
  frame.insert(frame.end(), picture.ChromaPlane.begin(), picture.ChromaPlane.end());
  return frame;
}

Nv12Picture RandomPicture(std::uint32_t seed) {
  Nv12Picture picture(1920, 1080, 0, 0, 0);
  picture.LumaPlane = testing::RandomBytes(picture.LumaPlane.size(), seed);
  // A seed of its own keeps the chroma from repeating the luma bytes.
  picture.ChromaPlane = testing::RandomBytes(picture.ChromaPlane.size(), seed + 1);
  return picture;
}

// A mask of random bytes.
std::vector<float> RandomMask(std::uint32_t seed) {
  const auto bytes = testing::RandomBytes(BackgroundCompositor::kMaskValues, seed);
  std::vector<float> mask(BackgroundCompositor::kMaskValues);
  // Multiples of 1/255 turn back into the same byte when the mask is scaled by 255 and rounded.
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<float>(bytes[i]) / 255.0f;
  return mask;
}

std::vector<float> UniformMask(float value) { return std::vector<float>(BackgroundCompositor::kMaskValues, value); }

// The mask byte the upscaler gives column i of a plane n samples wide (per channel) from a
// 256-wide mask that is 255 on columns 0..127 and 0 after.
int EdgeMaskByte(int i, int n) {
  // Aligns pixel centres and clamps at the border. Column 956 of 1920 gives p = 956.5 x 256 / 1920
  // - 0.5 = 127.033, so left is 127, right is 128 and w = 9.
  const double p = std::clamp((i + 0.5) * 256 / n - 0.5, 0.0, 255.0);
  const int left = static_cast<int>(p), right = std::min(left + 1, 255);
  const int w = RoundHalfEvenToInt((p - left) * 256);
  const int l = left < 128 ? 255 : 0, r = right < 128 ? 255 : 0;
  // The weights add up to 256 and the 128 rounds. Column 956: (247 x 255 + 9 x 0 + 128) >> 8 =
  // 246.
  return ((256 - w) * l + w * r + 128) >> 8;
}

int Mix(int m, int frame, int background) {
  // Stretches 0..255 to 0..256, so that byte 255 gives the frame a weight of 256 and leaves
  // nothing of the background. With m = 246, frame 200 and background 50: c = 247 and (247 x 200 +
  // 9 x 50 + 128) >> 8 = 195.
  const int c = m + (m >> 7);
  return (c * frame + (256 - c) * background + 128) >> 8;
}

TEST(BackgroundCompositorTest, LeftHalfPersonShowsTheFrameLeftTheBackgroundRightAndBlendsTheEdge) {
  const Nv12Picture frame(1920, 1080, 200, 90, 160);
  const auto background = FlatFrame(50, 140, 100);
  BackgroundCompositor compositor;
  std::vector<float> mask(BackgroundCompositor::kMaskValues, 0.0f);
  // The first mask after construction is taken as it is, so the compositor sees a hard edge at
  // column 128.
  for (std::size_t row = 0; row < 160; ++row) std::fill_n(mask.begin() + row * 256, 128, 1.0f);
  compositor.UpdateMask(mask);
  std::vector<std::uint8_t> output(kFrameBytes);
  compositor.Compose(frame.View(), background, output);

  int blended = 0;
  // The mask is alike in its rows, so one expected value serves for the top, middle and bottom of
  // the picture.
  for (const int y : {0, 1, 539, 1079}) {
    for (int x = 0; x < 1920; ++x) {
      const int m = EdgeMaskByte(x, 1920);
      if (m != 0 && m != 255) ++blended;
      ASSERT_EQ(output[std::size_t(y) * 1920 + x], Mix(m, 200, 50)) << x << " " << y;
    }
  }
  for (const int y : {0, 269, 539}) {
    for (int pair = 0; pair < 960; ++pair) {
      // U and V of a pair share one weight, taken from the mask enlarged to 960 columns.
      const int m = EdgeMaskByte(pair, 960);
      const std::size_t at = kLumaBytes + std::size_t(y) * 1920 + 2 * pair;
      ASSERT_EQ(output[at], Mix(m, 90, 140)) << pair;
      ASSERT_EQ(output[at + 1], Mix(m, 160, 100)) << pair;
    }
  }
  // Pure frame up to column 955, pure background from 964, a soft edge of 8 columns between.
  EXPECT_EQ(output[955], 200);
  EXPECT_EQ(output[964], 50);
  // Columns 956 to 963 in each of the four rows tested.
  EXPECT_EQ(blended, 4 * 8);
}

TEST(BackgroundCompositorTest, AllPersonIsTheFrameNoPersonIsTheBackground) {
  const Nv12Picture frame = RandomPicture(7);
  const auto background = testing::RandomBytes(kFrameBytes, 9);
  BackgroundCompositor compositor;
  std::vector<std::uint8_t> output(kFrameBytes);
  compositor.UpdateMask(UniformMask(1));
  compositor.Compose(frame.View(), background, output);
  EXPECT_EQ(output, Picture(frame));
  // Without this the zero mask would be averaged with the ones before it, and a mask of 0.5 would
  // mix both pictures.
  compositor.ForgetMask();
  compositor.UpdateMask(UniformMask(0));
  compositor.Compose(frame.View(), background, output);
  EXPECT_EQ(output, background);
}

TEST(BackgroundCompositorTest, MaskByte128LeansSlightlyToTheFrame) {
  const Nv12Picture frame(1920, 1080, 200, 200, 200);
  const auto background = FlatFrame(100, 100, 100);
  BackgroundCompositor compositor;
  compositor.UpdateMask(UniformMask(128 / 255.0f));
  std::vector<std::uint8_t> output(kFrameBytes);
  compositor.Compose(frame.View(), background, output);
  // c = 129: (129 x 200 + 127 x 100 + 128) >> 8 = 150.
  EXPECT_EQ(output[0], 150);
  EXPECT_EQ(output[kFrameBytes - 1], 150);
}

TEST(BackgroundCompositorTest, WithoutAMaskTheOutputIsTheBackgroundExactly) {
  const Nv12Picture frame = RandomPicture(3);
  const auto background = testing::RandomBytes(kFrameBytes, 5);
  BackgroundCompositor compositor;
  std::vector<std::uint8_t> output(kFrameBytes);
  EXPECT_FALSE(compositor.HasMask());
  compositor.Compose(frame.View(), background, output);
  EXPECT_EQ(output, background);
  compositor.UpdateMask(UniformMask(1));
  compositor.ForgetMask();
  EXPECT_FALSE(compositor.HasMask());
  compositor.Compose(frame.View(), background, output);
  EXPECT_EQ(output, background);
}

TEST(BackgroundCompositorTest, MasksAreClampedAndSmoothedHalfWay) {
  BackgroundCompositor compositor;
  std::vector<float> first = UniformMask(0.8f);
  // Out-of-range values are cut to 0..1 and NaN counts as 0, which keeps it out of the later
  // averages.
  first[1] = 1.5f, first[2] = -0.2f, first[3] = std::numeric_limits<float>::quiet_NaN();
  compositor.UpdateMask(first);
  EXPECT_TRUE(compositor.HasMask());
  EXPECT_EQ(compositor.Mask()[0], 0.8f);
  EXPECT_EQ(compositor.Mask()[1], 1.0f);
  EXPECT_EQ(compositor.Mask()[2], 0.0f);
  EXPECT_EQ(compositor.Mask()[3], 0.0f);
  // Old and new count half each: (0.8 + 0.2) / 2 = 0.5, (1 + 0.2) / 2 = 0.6 and (0 + 0.2) / 2 =
  // 0.1.
  compositor.UpdateMask(UniformMask(0.2f));
  EXPECT_FLOAT_EQ(compositor.Mask()[0], 0.5f);
  EXPECT_FLOAT_EQ(compositor.Mask()[1], 0.6f);
  EXPECT_FLOAT_EQ(compositor.Mask()[2], 0.1f);
  compositor.ForgetMask();
  EXPECT_EQ(compositor.Mask()[0], 0.0f);
}

TEST(BackgroundCompositorTest, StrengthZeroIsTheSharpFrameReadThroughItsStrides) {
  // A frame with 2048-byte rows: the bytes between rows must not leak into the background.
  const Nv12Picture compact = RandomPicture(11);
  // 0xEE fills the 128 spare bytes at the end of each row, so a reader that ignores the stride
  // brings them into the result.
  std::vector<std::uint8_t> luma(2048 * 1080, 0xEE), chroma(2048 * 540, 0xEE);
  for (int y = 0; y < 1080; ++y) std::copy_n(compact.LumaPlane.begin() + y * 1920, 1920, luma.begin() + y * 2048);
  for (int y = 0; y < 540; ++y) std::copy_n(compact.ChromaPlane.begin() + y * 1920, 1920, chroma.begin() + y * 2048);
  const Nv12View frame(luma, 2048, chroma, 2048, 1920, 1080);
  BackgroundCompositor compositor;
  std::vector<std::uint8_t> background(kFrameBytes);
  compositor.Blur(frame, background, 0);
  EXPECT_EQ(background, Picture(compact));
}

// Rounding in the blur or the mix must not shift a flat picture by even one step. The three
// channel values differ, so swapped channels would show as well.
TEST(BackgroundCompositorTest, AUniformGreyStaysTheSameGreyAtEveryStrength) {
  const Nv12Picture frame(1920, 1080, 117, 131, 125);
  BackgroundCompositor compositor;
  std::vector<std::uint8_t> background(kFrameBytes);
  for (const int strength : {1, 50, 99, 100}) {
    compositor.Blur(frame.View(), background, strength);
    EXPECT_EQ(background, Picture(frame)) << strength;
  }
}

TEST(BackgroundCompositorTest, StrengthFiftyIsAnEvenMixOfFrameAndFullBlur) {
  const Nv12Picture frame = RandomPicture(21);
  BackgroundCompositor compositor;
  std::vector<std::uint8_t> full(kFrameBytes), half(kFrameBytes);
  compositor.Blur(frame.View(), full, 100);
  compositor.Blur(frame.View(), half, 50);
  const auto sharp = Picture(frame);
  // An odd step visits both U and V bytes and shifting columns without comparing three million
  // bytes.
  for (std::size_t i = 0; i < kFrameBytes; i += 997) {
    // Both weights are 128 of 256 and halves round up: 10 and 13 give (1,280 + 1,664 + 128) >> 8 =
    // 12.
    ASSERT_EQ(half[i], (128 * sharp[i] + 128 * full[i] + 128) >> 8) << i;
  }
  // The full blur smooths noise: neighbouring luma bytes differ far less than in the frame.
  long sharpSteps = 0, blurredSteps = 0;
  for (std::size_t i = 1; i < 1920; ++i) {
    sharpSteps += std::abs(sharp[i] - sharp[i - 1]);
    blurredSteps += std::abs(full[i] - full[i - 1]);
  }
  EXPECT_LT(blurredSteps * 20, sharpSteps);
}

TEST(BackgroundCompositorTest, TheBlurOfAnEdgeIsAWideSoftRamp) {
  Nv12Picture frame(1920, 1080, 16, 128, 128);
  for (int y = 0; y < 1080; ++y) std::fill_n(frame.LumaPlane.begin() + y * 1920 + 960, 960, std::uint8_t{235});
  BackgroundCompositor compositor;
  std::vector<std::uint8_t> background(kFrameBytes);
  compositor.Blur(frame.View(), background, 100);
  const std::size_t row = 540 * 1920;
  // Column 100 is 860 columns from the edge, out of the blur's reach, while 930 and 990, 30
  // columns to either side, must already be changed.
  EXPECT_EQ(background[row + 100], 16);
  EXPECT_EQ(background[row + 1800], 235);
  for (std::size_t x = 901; x < 1020; ++x) EXPECT_GE(background[row + x], background[row + x - 1]) << x;
  EXPECT_GT(background[row + 930], 16);
  EXPECT_LT(background[row + 990], 235);
}

TEST(BackgroundCompositorTest, ModelInputSamplesBilinearLumaAndTheNearestChromaPair) {
  Nv12Picture frame(1920, 1080, 128, 128, 128);
  // Output (0, 0) samples rows 2 and 3 at 0.875 and columns 3 and 4 at 0.25; chroma pair 1 of row 1.
  frame.Y(3, 2) = 100, frame.Y(4, 2) = 140, frame.Y(3, 3) = 120, frame.Y(4, 3) = 160;
  // The accessors take luma coordinates: (3, 2) lies in chroma column 3 / 2 = 1 and row 2 / 2 = 1.
  frame.U(3, 2) = 200, frame.V(3, 2) = 60;
  BackgroundCompositor compositor;
  std::vector<float> input(BackgroundCompositor::kModelInputValues);
  compositor.ModelInput(frame.View(), input);
  // top = 110, bottom = 130, y = truncate(127.5 + 0.5) = 128.
  const int luma = (128 - 16) * 1220542 + 524288;
  // Fixed point with 20 fraction bits; the 524,288 in luma is one half, so the shift rounds.
  // Clamping matters for blue: its sum of 289,578,864 shifts to 276 and is cut to 255, which gives
  // 1.
  const auto channel = [](int value) { return std::clamp(value >> 20, 0, 255) / 127.5f - 1; };
  // Red gives 23,425,156 >> 20 = 22, so the value is 22 / 127.5 - 1, about -0.827.
  EXPECT_EQ(input[0], channel(luma + (60 - 128) * 1673527));
  // The output is planar, not interleaved: green starts after 256 x 160 = 40,960 values and blue
  // after twice that.
  EXPECT_EQ(input[40960], channel(luma - (200 - 128) * 409993 - (60 - 128) * 852492));
  EXPECT_EQ(input[81920], channel(luma + (200 - 128) * 2116026));
  // Elsewhere the uniform grey: (112 x 1220542 + 2^19) >> 20 = 130.
  EXPECT_EQ(input[1], 130 / 127.5f - 1);
  EXPECT_EQ(input[40960 + 255 + 256 * 159], 130 / 127.5f - 1);
}

// The model input as it was first written, one sample at a time: the reference the row kernel
// must equal bit for bit.
std::vector<float> FirstModelInput(const Nv12View& frame) {
  // One output sample's position in the source: two neighbouring indices and the weight of the
  // second.
  struct Tap {
    std::int32_t First, Second;
    float Fraction;
  };
  const auto taps = [](std::int32_t count, std::int32_t sourceCount) {
    std::vector<Tap> result;
    const auto last = static_cast<float>(sourceCount - 1);
    for (std::int32_t i = 0; i < count; ++i) {
      // Float operations must keep their order and width, since the results are compared bit for
      // bit.
      const float position = std::clamp((static_cast<float>(i) + 0.5f) * static_cast<float>(sourceCount) /
                                                static_cast<float>(count) -
                                            0.5f,
                                        0.0f, last);
      const auto first = static_cast<std::int32_t>(position);
      // The second index stops at the last source row or column, so no tap reads beyond the
      // picture.
      result.push_back({first, std::min(first + 1, sourceCount - 1), position - static_cast<float>(first)});
    }
    return result;
  };
  constexpr std::int32_t kWidth = BackgroundCompositor::kMaskWidth, kHeight = BackgroundCompositor::kMaskHeight;
  const auto rows = taps(kHeight, 1080), columns = taps(kWidth, 1920);
  std::vector<float> input(BackgroundCompositor::kModelInputValues);
  float* red = input.data();
  float* green = red + BackgroundCompositor::kMaskValues;
  float* blue = green + BackgroundCompositor::kMaskValues;
  for (std::int32_t i = 0; i < kHeight; ++i) {
    const Tap& row = rows[i];
    const std::uint8_t* upper = frame.LumaRow(row.First);
    const std::uint8_t* lower = frame.LumaRow(row.Second);
    // Chroma is taken from the upper tap's row and the left tap's column without interpolation;
    // there is one chroma row for two luma rows.
    const std::uint8_t* chroma = frame.ChromaRow(row.First / 2);
    for (std::int32_t j = 0; j < kWidth; ++j) {
      const Tap& column = columns[j];
      const float top = upper[column.First] + (upper[column.Second] - upper[column.First]) * column.Fraction;
      const float bottom = lower[column.First] + (lower[column.Second] - lower[column.First]) * column.Fraction;
      // Luma is rounded to a whole number before the colour conversion; carrying the fraction on
      // could change the result.
      const auto y = static_cast<std::int32_t>((bottom - top) * row.Fraction + top + 0.5f);
      // Clearing the lowest bit gives the offset of the U byte: column 3 becomes 2, which is pair
      // 1, and V follows at 3.
      const std::uint8_t* uv = chroma + (column.First & ~1);
      const int luma = Bt601::ScaledLuma20(y);
      const std::size_t at = static_cast<std::size_t>(j) + std::size_t{kWidth} * static_cast<std::size_t>(i);
      red[at] = static_cast<float>(Bt601::Red20(luma, uv[1])) / 127.5f - 1;
      green[at] = static_cast<float>(Bt601::Green20(luma, uv[0], uv[1])) / 127.5f - 1;
      blue[at] = static_cast<float>(Bt601::Blue20(luma, uv[0])) / 127.5f - 1;
    }
  }
  return input;
}

TEST(BackgroundCompositorTest, ModelInputEqualsTheFirstImplementationOnRandomFrames) {
  BackgroundCompositor compositor;
  std::vector<float> input(BackgroundCompositor::kModelInputValues);
  for (const std::uint32_t seed : {3u, 41u, 977u}) {
    const Nv12Picture frame = RandomPicture(seed);
    compositor.ModelInput(frame.View(), input);
    EXPECT_EQ(input, FirstModelInput(frame.View())) << "seed " << seed;
  }
}

// Luma 5 is below the 16 that the conversion subtracts, so the channels would come out negative;
// they end at 0, and 0 / 127.5 - 1 = -1.
TEST(BackgroundCompositorTest, DarkLumaGivesBlackInput) {
  const Nv12Picture frame(1920, 1080, 5, 128, 128);
  BackgroundCompositor compositor;
  std::vector<float> input(BackgroundCompositor::kModelInputValues);
  compositor.ModelInput(frame.View(), input);
  for (const float value : input) ASSERT_EQ(value, -1.0f);
}

TEST(BackgroundCompositorTest, RefusesWrongFramesBuffersStrengthsAndLengths) {
  BackgroundCompositor compositor;
  const Nv12Picture small(1280, 720, 16, 128, 128);
  const Nv12Picture frame(1920, 1080, 16, 128, 128);
  std::vector<std::uint8_t> buffer(kFrameBytes), shortBuffer(kFrameBytes - 1);
  std::vector<float> input(BackgroundCompositor::kModelInputValues - 1);
  ExpectArgumentError([&] { compositor.Blur(small.View(), buffer, 50); },
                      "Background effects need a 1920x1080 frame, got 1280x720.", "frame");
  ExpectArgumentError([&] { compositor.Blur(frame.View(), shortBuffer, 50); },
                      "background must hold a 3110400-byte frame.", "background");
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { compositor.Blur(frame.View(), buffer, 101); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "strength");
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { compositor.Blur(frame.View(), buffer, -1); },
                                               ArgumentOutOfRangeError::kDefaultMessage, "strength");
  ExpectArgumentError([&] { compositor.Compose(frame.View(), shortBuffer, buffer); },
                      "background must hold a 3110400-byte frame.", "background");
  ExpectArgumentError([&] { compositor.Compose(frame.View(), buffer, shortBuffer); },
                      "output must hold a 3110400-byte frame.", "output");
  // Frame and both buffers are wrong here, and the error must name the frame, so its size is
  // checked first.
  ExpectArgumentError([&] { compositor.Compose(small.View(), shortBuffer, shortBuffer); },
                      "Background effects need a 1920x1080 frame, got 1280x720.", "frame");
  ExpectArgumentError([&] { compositor.ModelInput(frame.View(), input); }, "The model input must be 122880 floats.",
                      "input");
  std::vector<float> mask(BackgroundCompositor::kMaskValues - 1);
  ExpectArgumentError([&] { compositor.UpdateMask(mask); }, "The mask must be 256x160.", "alpha");
  // A refused mask must leave the compositor without one, not half filled.
  EXPECT_FALSE(compositor.HasMask());
}

TEST(BackgroundCompositorTest, UpscalerEnlargesBilinearlyWithCentresAligned) {
  // Arguments are source width and height, channels per sample, then destination width and height.
  BackgroundCompositor::Upscaler upscaler(2, 1, 1, 8, 2);
  const std::vector<std::uint8_t> source{0, 200};
  std::vector<std::uint8_t> destination(16);
  upscaler.Scale(source, destination);
  // p = (i + 0.5) / 4 - 0.5: 0, 0, 0.125, 0.375, 0.625, 0.875, 1, 1 source columns.
  const std::vector<std::uint8_t> row{0, 0, 25, 75, 125, 175, 200, 200};
  EXPECT_EQ(std::vector<std::uint8_t>(destination.begin(), destination.begin() + 8), row);
  // With a single source row both vertical neighbours are that row, so the two output rows are
  // alike.
  EXPECT_EQ(std::vector<std::uint8_t>(destination.begin() + 8, destination.end()), row);
  BackgroundCompositor::Upscaler pairs(2, 1, 2, 4, 1);
  const std::vector<std::uint8_t> uv{10, 200, 50, 100};
  std::vector<std::uint8_t> out(8);
  // Channels interpolate separately: p = 0, 0.25, 0.75, 1 gives 10, 20, 40, 50 for the first and
  // 200, 175, 125, 100 for the second.
  pairs.Scale(uv, out);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{10, 200, 20, 175, 40, 125, 50, 100}));
}

// Compose as it was first written: both masks enlarged whole, then every row mixed.
void FirstCompose(const std::vector<float>& mask, const std::vector<std::uint8_t>& frame,
                  const std::vector<std::uint8_t>& background, std::vector<std::uint8_t>& output) {
  std::vector<std::uint8_t> maskBytes(BackgroundCompositor::kMaskValues),
      chromaMaskBytes(2 * BackgroundCompositor::kMaskValues), fullLuma(kLumaBytes),
      fullChroma(kFrameBytes - kLumaBytes);
  for (std::size_t i = 0; i < BackgroundCompositor::kMaskValues; ++i) {
    // Adding 0.5 before the cast rounds to the nearest byte; it needs a mask within 0..1.
    const auto m = static_cast<std::uint8_t>(static_cast<std::int32_t>(255 * mask[i] + 0.5f));
    maskBytes[i] = m;
    // Written twice so that U and V are enlarged with the same weight.
    chromaMaskBytes[2 * i] = chromaMaskBytes[2 * i + 1] = m;
  }
  BackgroundCompositor::Upscaler(256, 160, 1, 1920, 1080).Scale(maskBytes, fullLuma);
  BackgroundCompositor::Upscaler(256, 160, 2, 960, 540).Scale(chromaMaskBytes, fullChroma);
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    const int m = i < kLumaBytes ? fullLuma[i] : fullChroma[i - kLumaBytes];
    output[i] = static_cast<std::uint8_t>(Mix(m, frame[i], background[i]));
  }
}

// Compose against its first implementation on random frames, backgrounds and masks.
TEST(BackgroundCompositorTest, ComposeEqualsTheFirstImplementationOnRandomInput) {
  for (std::uint32_t seed = 60; seed < 63; ++seed) {
    const auto frame = testing::RandomBytes(kFrameBytes, seed), background = testing::RandomBytes(kFrameBytes, ~seed);
    const auto mask = RandomMask(seed * 7);
    // A new compositor per round, because FirstCompose uses the mask unsmoothed and so matches
    // just a first update.
    BackgroundCompositor compositor;
    compositor.UpdateMask(mask);
    std::vector<std::uint8_t> actual(kFrameBytes), expected(kFrameBytes);
    compositor.Compose(Nv12View::FromFrame(frame), background, actual);
    FirstCompose(mask, frame, background, expected);
    EXPECT_TRUE(actual == expected) << seed;
  }
}

// The blurred compose, row by row, against a whole blurred background composed after it, at
// strengths on both sides of every special case, without a mask, and after the mask changed.
TEST(BackgroundCompositorTest, ComposeBlurredEqualsBlurThenCompose) {
  const Nv12Picture frame = RandomPicture(70);
  std::vector<std::uint8_t> background(kFrameBytes), expected(kFrameBytes), actual(kFrameBytes);
  // Two compositors get the same masks in the same order, so that the second mask is averaged with
  // the first in both.
  BackgroundCompositor compositor, reference;
  for (const int strength : {0, 1, 50, 99, 100}) {
    compositor.ComposeBlurred(frame.View(), strength, actual);
    reference.Blur(frame.View(), background, strength);
    reference.Compose(frame.View(), background, expected);
    EXPECT_TRUE(actual == expected) << "no mask, strength " << strength;
  }
  for (const std::uint32_t seed : {71u, 72u}) {
    const auto mask = RandomMask(seed);
    compositor.UpdateMask(mask);
    reference.UpdateMask(mask);
    for (const int strength : {0, 1, 50, 99, 100}) {
      compositor.ComposeBlurred(frame.View(), strength, actual);
      reference.Blur(frame.View(), background, strength);
      reference.Compose(frame.View(), background, expected);
      EXPECT_TRUE(actual == expected) << "mask " << seed << ", strength " << strength;
    }
  }
  ExpectArgumentError<ArgumentOutOfRangeError>(
      [&] { compositor.ComposeBlurred(frame.View(), 101, actual); }, ArgumentOutOfRangeError::kDefaultMessage,
      "strength");
}

// A mask that changes between two composes is the one the second compose mixes with.
TEST(BackgroundCompositorTest, ComposeFollowsEveryMaskChange) {
  const auto frame = testing::RandomBytes(kFrameBytes, 80), background = testing::RandomBytes(kFrameBytes, 81);
  const auto first = RandomMask(82), second = RandomMask(83);
  BackgroundCompositor compositor;
  std::vector<std::uint8_t> actual(kFrameBytes), expected(kFrameBytes);
  compositor.UpdateMask(first);
  compositor.Compose(Nv12View::FromFrame(frame), background, actual);
  compositor.UpdateMask(second);
  compositor.Compose(Nv12View::FromFrame(frame), background, actual);
  // Sees both masks but composes once. If a compose left enlarged mask data from the first in use,
  // the other compositor's output would differ from this one's.
  BackgroundCompositor fresh;
  fresh.UpdateMask(first);
  fresh.UpdateMask(second);
  fresh.Compose(Nv12View::FromFrame(frame), background, expected);
  EXPECT_TRUE(actual == expected);
  // Clears the average of both masks, so that the first counts unsmoothed and FirstCompose can
  // serve as the reference.
  compositor.ForgetMask();
  compositor.UpdateMask(first);
  compositor.Compose(Nv12View::FromFrame(frame), background, actual);
  FirstCompose(first, frame, background, expected);
  EXPECT_TRUE(actual == expected);
}

}  // namespace
}  // namespace pelmorant
