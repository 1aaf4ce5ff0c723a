/*
 * Tests the drawing of an NV12 camera frame as a premultiplied BGRA bubble. Synthetic frames,
 * either of one colour or with a luma that depends on the position, go through RenderBubble, and
 * the tests compare the resulting pixels with values worked out by hand or from the source luma.
 * One overload uses a new BubbleImage for each picture and the other a given one, which lets the
 * last test check that nothing kept from earlier pictures affects a later one.
 */
#include "model/bubble/BubbleImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using BubbleBytes = std::vector<std::uint8_t>;
using testing::ExpectArgumentError;

// The largest centred square of a 1920 x 1080 frame: (1920 - 1080) / 2 = 420.
constexpr PixelRect kBubbleWhole{420, 0, 1080, 1080};

BubbleBytes BubbleTestFrame(std::uint8_t luma, std::uint8_t u, std::uint8_t v) {
  BubbleBytes frame(kNv12FrameBytes, luma);
  // The chroma plane follows the luma as interleaved U, V pairs, so the loop overwrites the luma
  // fill there two bytes at a time.
  for (std::size_t i = kNv12LumaBytes; i < kNv12FrameBytes; i += 2) frame[i] = u, frame[i + 1] = v;
  return frame;
}

// Grey frame whose luma tells the pixel's place: 16 + (x + 3 y) mod 200.
BubbleBytes PlacedBubbleFrame() {
  // Chroma 128 is neutral, which makes blue, green and red equal; one colour byte is then enough
  // to tell which source pixel was sampled.
  BubbleBytes frame = BubbleTestFrame(0, 128, 128);
  for (int y = 0; y < kNv12Height; ++y)
    for (int x = 0; x < kNv12Width; ++x) frame[std::size_t(y) * kNv12Pitch + x] = std::uint8_t(16 + (x + 3 * y) % 200);
  return frame;
}

struct RenderedBubble {
  int Size;
  BubbleBytes Pixels;
  const std::uint8_t* At(int u, int j) const { return &Pixels[(std::size_t(j) * Size + u) * 4]; }
  int Alpha(int u, int j) const { return At(u, j)[3]; }
};

RenderedBubble RenderBubble(BubbleImage& image, const BubbleBytes& frame, PixelRect crop, int size, bool mirror, BubbleShape shape) {
  // The buffer starts as 0xAB rather than zero, so a transparent pixel that Render fails to write
  // shows up as a wrong value.
  RenderedBubble picture{size, BubbleBytes(std::size_t(size) * size * 4, 0xAB)};
  image.Render(frame, crop, size, mirror, shape, picture.Pixels);
  return picture;
}

RenderedBubble RenderBubble(const BubbleBytes& frame, PixelRect crop, int size, bool mirror, BubbleShape shape) {
  BubbleImage image;
  return RenderBubble(image, frame, crop, size, mirror, shape);
}

TEST(BubbleImageTest, RefusesABadSizeOrShortBuffers) {
  BubbleImage image;
  const BubbleBytes frame(kNv12FrameBytes), shortFrame(kNv12FrameBytes - 1);
  BubbleBytes picture(400), shortPicture(399);
  // Each call has just one bad argument, so the error can be tied to it. The short buffers lack a
  // single byte.
  ExpectArgumentError<ArgumentOutOfRangeError>(
      [&] { image.Render(frame, kBubbleWhole, 0, false, BubbleShape::Circle, picture); },
      ArgumentOutOfRangeError::kDefaultMessage, "size");
  ExpectArgumentError([&] { image.Render(shortFrame, kBubbleWhole, 10, false, BubbleShape::Circle, picture); },
                      "An NV12 frame is 3110400 bytes.", "nv12");
  ExpectArgumentError([&] { image.Render(frame, kBubbleWhole, 10, false, BubbleShape::Circle, shortPicture); },
                      "A 10x10 Bubble needs 400 bytes.", "bgra");
}

TEST(BubbleImageTest, ACircleHasTransparentCornersAndAOnePixelSoftEdge) {
  const RenderedBubble circle = RenderBubble(BubbleTestFrame(235, 128, 128), kBubbleWhole, 200, false, BubbleShape::Circle);
  for (auto [u, j] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}}) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(circle.At(u, j)[k], 0) << u << ", " << j;
  }
  EXPECT_EQ(circle.Alpha(100, 100), 255);
  int partial = 0;
  for (int j = 0; j < 200; ++j) {
    for (int u = 0; u < 200; ++u) {
      // Measured from the pixel's middle to the centre of a circle of radius 100. Only the band
      // between 99 and 101 may hold partial alpha.
      const double distance = std::hypot(u + 0.5 - 100, j + 0.5 - 100);
      const int alpha = circle.Alpha(u, j);
      if (distance < 99) ASSERT_EQ(alpha, 255) << u << ", " << j;
      if (distance > 101) ASSERT_EQ(alpha, 0) << u << ", " << j;
      if (alpha > 0 && alpha < 255) ++partial;
      // White premultiplied: each colour equals the alpha.
      for (int k = 0; k < 3; ++k) ASSERT_EQ(circle.At(u, j)[k], alpha) << u << ", " << j;
    }
  }
  // The circumference is about 628 pixels, so a soft edge must leave well over 400 partly covered
  // ones.
  EXPECT_GT(partial, 400);
  // The top row is half covered from column 90 on, where the circle's edge crosses its middle.
  EXPECT_LT(circle.Alpha(89, 0), 128);
  // The middle of column 90 is hypot(9.5, 99.5) = 99.95 from the centre, just inside the radius;
  // that of column 89 is 100.05, just outside.
  EXPECT_GE(circle.Alpha(90, 0), 128);
}

TEST(BubbleImageTest, ARoundedSquareHasCornersOfRadius44At200Pixels) {
  const RenderedBubble square = RenderBubble(BubbleTestFrame(235, 128, 128), kBubbleWhole, 200, false, BubbleShape::RoundedSquare);
  EXPECT_EQ(square.Alpha(0, 0), 0);
  // A corner circle of radius 44 centred at (44, 44) half covers the top row from column 37.
  EXPECT_LT(square.Alpha(36, 0), 128);
  // Column 37 lies hypot(6.5, 43.5) = 43.98 from the corner circle's centre and column 36 lies
  // 44.14, on either side of the radius.
  EXPECT_GE(square.Alpha(37, 0), 128);
  EXPECT_EQ(square.Alpha(100, 0), 255);
  EXPECT_EQ(square.Alpha(0, 100), 255);
  EXPECT_EQ(square.Alpha(199, 100), 255);
}

TEST(BubbleImageTest, ConvertsStudioRangeBt601) {
  struct Case {
    std::uint8_t Y, U, V;
    std::uint8_t Blue, Green, Red;
  };
  // Expected colours are in the order blue, green, red. Luma 16 is black and 235 is white; the
  // last case is below that range, where blue and red must clamp to 0 instead of wrapping.
  for (const Case& c : {Case{235, 128, 128, 255, 255, 255}, Case{16, 128, 128, 0, 0, 0}, Case{81, 90, 240, 0, 0, 255},
                        Case{145, 54, 34, 1, 255, 0}, Case{41, 240, 110, 255, 0, 0}, Case{0, 0, 0, 0, 135, 0}}) {
    const RenderedBubble picture = RenderBubble(BubbleTestFrame(c.Y, c.U, c.V), kBubbleWhole, 20, false, BubbleShape::RoundedSquare);
    // The middle of the picture is fully opaque, so premultiplying leaves the colour unchanged.
    const std::uint8_t* pixel = picture.At(10, 10);
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<int>{c.Blue, c.Green, c.Red, 255}))
        << int(c.Y) << " " << int(c.U) << " " << int(c.V);
  }
}

TEST(BubbleImageTest, SamplesTheCropNearestNeighbourAndMirrorsThePictureNotTheShape) {
  const BubbleBytes frame = PlacedBubbleFrame();
  const auto luma = [&](int x, int y) { return frame[std::size_t(y) * kNv12Pitch + x]; };
  // Integer form of the luma conversion: 16 gives 0, 235 gives 255, and 116 gives (298 * 100 +
  // 128) >> 8 = 116.
  const auto grey = [](int y) { return std::clamp((298 * (y - 16) + 128) >> 8, 0, 255); };
  // One output pixel a source pixel.
  const RenderedBubble exact = RenderBubble(frame, {100, 200, 270, 270}, 270, false, BubbleShape::RoundedSquare);
  // The points near the sides keep clear of the soft edge and the round corners, where alpha would
  // scale the colour.
  for (auto [u, j] : {std::pair{135, 135}, {135, 3}, {3, 135}, {266, 135}, {135, 266}})
    EXPECT_EQ(exact.At(u, j)[0], grey(luma(100 + u, 200 + j))) << u << ", " << j;
  // Half size: every second column and row, from the centre of each pair.
  const RenderedBubble half = RenderBubble(frame, {0, 0, 1080, 1080}, 540, false, BubbleShape::RoundedSquare);
  // Output column 270 covers source columns 540 and 541, and its centre at (270 + 0.5) * 2 = 541
  // picks the second.
  EXPECT_EQ(half.At(270, 270)[0], grey(luma(541, 541)));
  // A crop reaching past the frame samples its last column.
  const RenderedBubble outside = RenderBubble(frame, {1800, 0, 270, 270}, 270, false, BubbleShape::RoundedSquare);
  // Column 200 would fall on 1800 + 200 = 2000, past the last column 1919.
  EXPECT_EQ(outside.At(200, 135)[0], grey(luma(1919, 135)));

  const RenderedBubble plain = RenderBubble(frame, {300, 100, 700, 700}, 173, false, BubbleShape::Circle);
  const RenderedBubble mirrored = RenderBubble(frame, {300, 100, 700, 700}, 173, true, BubbleShape::Circle);
  // Without this check the loop below could not tell an ignored mirror flag from a picture that
  // happens to be symmetric.
  EXPECT_NE(plain.Pixels, mirrored.Pixels);
  for (int j = 0; j < 173; ++j)
    for (int u = 0; u < 173; ++u)
      for (int k = 0; k < 4; ++k) ASSERT_EQ(mirrored.At(u, j)[k], plain.At(172 - u, j)[k]) << u << ", " << j;
}

TEST(BubbleImageTest, AKeptImageDrawsLikeAFreshOneAfterEveryChange) {
  const BubbleBytes frame = PlacedBubbleFrame();
  struct Step {
    PixelRect Crop;
    int Size;
    bool Mirror;
    BubbleShape Shape;
  };
  BubbleImage kept;
  // The first steps change one thing at a time: shape, size, crop, mirror. The sixth grows the
  // picture beyond the 1080 source pixels, and the last returns to the first settings, so
  // leftovers from a larger picture would show.
  for (const Step& step : {Step{kBubbleWhole, 200, false, BubbleShape::Circle}, Step{kBubbleWhole, 200, false, BubbleShape::RoundedSquare},
                           Step{kBubbleWhole, 240, false, BubbleShape::RoundedSquare}, Step{{0, 0, 270, 270}, 240, false, BubbleShape::RoundedSquare},
                           Step{{0, 0, 270, 270}, 240, true, BubbleShape::RoundedSquare}, Step{kBubbleWhole, 1100, true, BubbleShape::Circle},
                           Step{kBubbleWhole, 200, false, BubbleShape::Circle}}) {
    EXPECT_EQ(RenderBubble(kept, frame, step.Crop, step.Size, step.Mirror, step.Shape).Pixels,
              RenderBubble(frame, step.Crop, step.Size, step.Mirror, step.Shape).Pixels)
        << step.Size << " " << step.Crop.ToString();
  }
}

}  // namespace
}  // namespace pelmorant
