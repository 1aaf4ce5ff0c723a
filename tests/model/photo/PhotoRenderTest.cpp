/*
 * Checks how a state becomes pixels. Render maps an area of the canvas to an output of a given
 * size, samples the base picture through the frame's turn, flip and angle, lays the pasted layers
 * over it, and applies the adjustments before or after sampling. Flatten builds the saved picture
 * from a state and its output settings, while ShownFactor and ShownSize choose how large a view is
 * drawn. Expected pixels are either worked out by hand or compared with a second render.
 */
#include "model/photo/PhotoRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BlankPictures.h"
#include "PhotoStateEdits.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::Bgra;
using testing::Blank;
using testing::ExpectArgumentError;
using testing::Filled;
using testing::Painted;
using testing::PixelOf;
using testing::WithFrame;

// A picture of varied colours and alphas.
PhotoPixels RenderVaried(std::int32_t width, std::int32_t height) {
  // The casts wrap modulo 256, so neighbouring pixels differ strongly. Each third column is opaque
  // and the others have alpha from 40 to 239, which makes a swapped, shifted or wrongly blended
  // pixel show up.
  return Painted(width, height, [](std::int32_t x, std::int32_t y) {
    return Bgra{std::uint8_t(x * 13 + y), std::uint8_t(y * 29 + x * 3), std::uint8_t((x * y) % 251),
                std::uint8_t(x % 3 == 0 ? 255 : 40 + (x + y) % 200)};
  });
}

PhotoPixels RenderWholeCanvas(const PhotoStatePtr& state, std::int32_t cap = 4, bool adjustAfter = false,
                              ThreadPool& pool = PixelPool()) {
  // The canvas size may be fractional once the picture is straightened, so the output sides are
  // rounded while the area keeps the exact size.
  const PhotoSize canvas = state->Frame.CanvasSize();
  const auto width = static_cast<std::int32_t>(std::lround(canvas.Width));
  const auto height = static_cast<std::int32_t>(std::lround(canvas.Height));
  return PhotoRender::Render(*state, {0, 0, canvas.Width, canvas.Height}, width, height, cap, adjustAfter, pool);
}

TEST(PhotoRenderTest, AnOutputSideBelowOneFailsNamingIt) {
  const PhotoStatePtr state = PhotoState::Start(Blank(4, 4));
  ExpectArgumentError<ArgumentOutOfRangeError>(
      [&] {
        PhotoRender::Render(*state, {0, 0, 4, 4}, 0, 4, 2, false);
      },
      "The output width must be at least 1.", "width");
  ExpectArgumentError<ArgumentOutOfRangeError>(
      [&] {
        PhotoRender::Render(*state, {0, 0, 4, 4}, 4, -1, 2, false);
      },
      "The output height must be at least 1.", "height");
}

TEST(PhotoRenderTest, TheWholeUnturnedPictureAtItsOwnSizeIsItsBytes) {
  const PhotoStatePtr state = PhotoState::Start(RenderVaried(37, 23));
  EXPECT_EQ(*RenderWholeCanvas(state).Bgra(), *state->Pixels.Bgra());
  // A fully clear layer must leave the bytes alone, including those of half-transparent base
  // pixels, which could change if they were blended and rounded once more.
  const PhotoStatePtr withClearLayer = state->Paste(Blank(5, 5));
  EXPECT_EQ(*RenderWholeCanvas(withClearLayer).Bgra(), *state->Pixels.Bgra());
}

TEST(PhotoRenderTest, AQuarterTurnIsAPlainRotation) {
  const PhotoStatePtr start = PhotoState::Start(RenderVaried(7, 5));
  const PhotoPixels turned = RenderWholeCanvas(WithFrame(start, start->Frame.RotateRight()));
  ASSERT_EQ(turned.Width(), 5);
  ASSERT_EQ(turned.Height(), 7);
  for (std::int32_t j = 0; j < 7; ++j) {
    for (std::int32_t i = 0; i < 5; ++i)
      EXPECT_EQ(PixelOf(turned, i, j), PixelOf(start->Pixels, j, 4 - i)) << i << ", " << j;
  }
}

TEST(PhotoRenderTest, AHalfTransparentLayerCompositesOverTheBase) {
  const Bgra base{40, 120, 200, 255}, layer{250, 10, 90, 128};
  const PhotoStatePtr state = PhotoState::Start(Filled(20, 10, base))->Paste(Filled(4, 4, layer));
  const PhotoPixels rendered = RenderWholeCanvas(state);
  Bgra expected{};
  // For blue, the layer adds 250 x 128 = 32000 and the base 127 x 40 = 5080. Their sum, 37080,
  // divided by the joint alpha of 255, gives 145.4 and rounds to 145.
  const double under = 1 - layer[3] / 255.0;
  for (int c = 0; c < 3; ++c) {
    const double premultiplied = layer[c] * double(layer[3]) + under * base[c] * 255.0;
    expected[c] = static_cast<std::uint8_t>(std::nearbyint(premultiplied / (layer[3] + under * 255)));
  }
  expected[3] = 255;
  EXPECT_EQ(PixelOf(rendered, 9, 4), expected);
  // The 4 x 4 layer is pasted in the middle of 20 x 10 and covers x from 8 to 12, so pixels 7 and
  // 12 are its nearest neighbours outside.
  EXPECT_EQ(PixelOf(rendered, 7, 4), base);
  EXPECT_EQ(PixelOf(rendered, 12, 4), base);
}

TEST(PhotoRenderTest, OneThreadAndEightGiveTheSameBytes) {
  const PhotoStatePtr start = PhotoState::Start(RenderVaried(90, 70))->Paste(RenderVaried(30, 20));
  const PhotoStatePtr state =
      WithFrame(start, start->Frame.WithAngle(12, CropAspect::Free).RotateLeft().FlipHorizontal());
  ThreadPool one(1), eight(8);
  // Against the 80 x 60 area these sizes shrink it strongly, keep it near its own scale and
  // enlarge it. The bytes must not depend on how the work is split between threads.
  for (const std::int32_t size : {31, 90, 200}) {
    const PhotoRect area{3, 4, 80, 60};
    EXPECT_EQ(*PhotoRender::Render(*state, area, size, size, 2, false, one).Bgra(),
              *PhotoRender::Render(*state, area, size, size, 2, false, eight).Bgra())
        << size;
  }
}

TEST(PhotoRenderTest, OutsideThePictureAndANonFiniteAreaAreTransparent) {
  const PhotoStatePtr start = PhotoState::Start(Filled(40, 30, {9, 9, 9, 255}));
  const PhotoPixels straightened = RenderWholeCanvas(WithFrame(start, start->Frame.WithAngle(20, CropAspect::Free)));
  // Straightening by 20 degrees with a free crop leaves the canvas corners outside the tilted
  // picture.
  EXPECT_EQ(PixelOf(straightened, 0, 0), Bgra{});
  EXPECT_EQ(PixelOf(straightened, straightened.Width() / 2, straightened.Height() / 2), (Bgra{9, 9, 9, 255}));

  // The area starts 10 to the left of the picture, so output column 5 looks at x = -5 and column
  // 15 at x = 5.
  const PhotoPixels shifted = PhotoRender::Render(*start, {-10, 0, 40, 30}, 40, 30, 4, false);
  EXPECT_EQ(PixelOf(shifted, 5, 5), Bgra{});
  EXPECT_EQ(PixelOf(shifted, 15, 5), (Bgra{9, 9, 9, 255}));

  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const PhotoRect area : {PhotoRect{kNaN, 0, 40, 30}, PhotoRect{0, 0, kInf, 30}, PhotoRect{0, -kInf, 40, 30}}) {
    const PhotoPixels rendered = PhotoRender::Render(*start, area, 8, 6, 4, true);
    // The result still has the requested 8 x 6 size with zero bytes throughout, even when
    // adjusting after rendering.
    EXPECT_EQ(*rendered.Bgra(), PhotoPixels::Bytes(8 * 6 * 4)) << area.ToString();
  }
}

TEST(PhotoRenderTest, ShrinkingAveragesSamplesAndKeepsAUniformColour) {
  const PhotoStatePtr state = PhotoState::Start(Painted(8, 8, [](std::int32_t x, std::int32_t) {
    return x % 2 == 0 ? Bgra{200, 0, 0, 255} : Bgra{0, 0, 100, 255};
  }));
  const PhotoPixels half = PhotoRender::Render(*state, {0, 0, 8, 8}, 4, 4, 4, false);
  // Output pixel 1 covers columns 2 and 3, one with blue 200 and one with red 100, so their mean
  // is 100 and 50.
  EXPECT_EQ(PixelOf(half, 1, 1), (Bgra{100, 0, 50, 255}));
  const PhotoStatePtr uniform = PhotoState::Start(Filled(9, 9, {7, 77, 177, 255}));
  // Averaging several samples of one colour must give that colour back exactly, without rounding
  // drift.
  const PhotoPixels third = PhotoRender::Render(*uniform, {0, 0, 9, 9}, 3, 3, 4, false);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(PixelOf(third, i, i), (Bgra{7, 77, 177, 255}));
}

TEST(PhotoRenderTest, AdjustingAfterRenderingAdjustsTheRenderedBase) {
  PhotoState adjusted(RenderVaried(16, 12), PhotoFrame::Start(16, 12), std::make_shared<const PhotoLayers>(),
                      PhotoAdjustments{.Brightness = 30, .Sharpen = 40});
  const PhotoPixels plain = PhotoRender::Render(*PhotoState::Start(adjusted.Pixels), {0, 0, 16, 12}, 8, 6, 2, false);
  // Here the adjustments run on the small 8 x 6 render. Sharpening looks at neighbouring pixels,
  // so doing it before shrinking would generally give other bytes.
  const PhotoPixels after = PhotoRender::Render(adjusted, {0, 0, 16, 12}, 8, 6, 2, true);
  EXPECT_EQ(*after.Bgra(), *adjusted.Adjustments.Apply(plain).Bgra());
  // With the flag off, the base is adjusted at its own size; an unscaled render then shows those
  // adjusted bytes as they are.
  const PhotoPixels before = PhotoRender::Render(adjusted, {0, 0, 16, 12}, 16, 12, 2, false);
  EXPECT_EQ(*before.Bgra(), *adjusted.Adjustments.Apply(adjusted.Pixels).Bgra());
}

TEST(PhotoRenderTest, ShownFactorCapsEnlargedViewsButNeverBelowTheOwnSize) {
  // The factor is the product of the last two arguments, limited so that about six million pixels
  // are shown. 4000 x 3000 is already above that, so it is held at 1 instead of falling below its
  // own size. 1000 x 1000 at 2 x 1.5 = 3 would give nine million, so it is cut to the square root
  // of 6.
  EXPECT_EQ(PhotoRender::ShownFactor(4000, 3000, 2, 1), 1);
  EXPECT_EQ(PhotoRender::ShownFactor(1000, 1000, 2, 1), 2);
  EXPECT_EQ(PhotoRender::ShownFactor(1000, 1000, 0.5, 1), 0.5);
  EXPECT_DOUBLE_EQ(PhotoRender::ShownFactor(1000, 1000, 2, 1.5), std::sqrt(6.0));
  EXPECT_EQ(PhotoRender::ShownSize(1000, 1000, 0.5, 1), (PixelSize{500, 500}));
  // Halves round to even: 1.5 and 2.5 both give 2. In the next case 0.03 is raised to 1.
  EXPECT_EQ(PhotoRender::ShownSize(3, 5, 0.5, 1), (PixelSize{2, 2}));
  EXPECT_EQ(PhotoRender::ShownSize(3, 3, 0.01, 1), (PixelSize{1, 1}));
}

TEST(PhotoRenderTest, ColorAtGivesTheStraightColourOrNone) {
  const PhotoStatePtr state = PhotoState::Start(Painted(10, 10, [](std::int32_t x, std::int32_t) {
    return x < 5 ? Bgra{0, 0, 255, 128} : Bgra{0, 0, 0, 0};
  }));
  // Alpha 128 does not darken the answer: the colour is returned as stored, red 255, without its
  // alpha.
  EXPECT_EQ(PhotoRender::ColorAt(*state, 2.5, 2.5), (PhotoColor{255, 0, 0}));
  EXPECT_EQ(PhotoRender::ColorAt(*state, 7.5, 2.5), std::nullopt);
  // The right edge is exclusive, so x = 10.0 already lies outside a picture 10 wide.
  for (const auto& [x, y] : {std::pair{-0.1, 2.0}, std::pair{10.0, 2.0}, std::pair{2.0, std::nan("")}}) {
    EXPECT_EQ(PhotoRender::ColorAt(*state, x, y), std::nullopt) << x << ", " << y;
  }
}

TEST(PhotoRenderTest, FlattenRendersTheCropAtTheOutputSizeOnWhiteForJpeg) {
  const PhotoStatePtr clear = PhotoState::Start(Blank(40, 20));
  const PhotoPixels jpeg = PhotoRender::Flatten(*clear, PhotoOutput{.Format = PhotoFormat::Jpeg, .Percent = 50});
  ASSERT_EQ(jpeg.Width(), 20);
  ASSERT_EQ(jpeg.Height(), 10);
  // A clear picture laid on white becomes opaque white, so every byte is 255. PNG below keeps the
  // transparency instead.
  EXPECT_EQ(*jpeg.Bgra(), PhotoPixels::Bytes(20 * 10 * 4, 255));
  const PhotoPixels png = PhotoRender::Flatten(*clear, PhotoOutput{.Format = PhotoFormat::Png});
  EXPECT_EQ(*png.Bgra(), *clear->Pixels.Bgra());

  const PhotoPixels half = PhotoRender::OnWhite(Filled(1, 1, {0, 100, 200, 51}));
  // Alpha 51 is a fifth, so white adds 0.8 x 255 = 204 to a fifth of each channel: 0, 20 and 40.
  EXPECT_EQ(PixelOf(half, 0, 0), (Bgra{204, 224, 244, 255}));
}

}  // namespace
}  // namespace pelmorant
