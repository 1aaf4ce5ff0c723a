/*
 * Checks how an area of a photo is hidden by blurring, pixelating or blacking it out, at two
 * levels. The tests of Apply go through a PhotoState and a canvas rectangle and compare the states
 * before and after. Those of Blurred and Pixelated pass a PixelSelection directly, so that the
 * expected bytes can be worked out apart from any frame. The blur is held against a slow
 * pixel-by-pixel reference, and the choice of pixels against the mapping of pixel centres onto the
 * canvas. Colours are written blue, green, red, alpha.
 */
#include "model/photo/PhotoBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "BlankPictures.h"
#include "PhotoStateEdits.h"

namespace pelmorant {
namespace {

using testing::Bgra;
using testing::Blank;
using testing::Filled;
using testing::Painted;
using testing::PixelOf;
using testing::WithFrame;

constexpr Bgra kBlurBlack{0, 0, 0, 255};

// An opaque picture in which no pixel is black.
PhotoPixels BlurBusy(std::int32_t width, std::int32_t height) {
  return Painted(width, height, [](std::int32_t x, std::int32_t y) {
    // The channels start at 10, 20 and 30, so blacking out any pixel is sure to change it; a black
    // pixel here would look untouched to BlurChanged. Blue and green wrap at 256, so this holds
    // only for small pictures such as the 60 x 50 one below.
    return Bgra{std::uint8_t(10 + x), std::uint8_t(20 + y), std::uint8_t(30 + (x * y) % 200), 255};
  });
}

// Which pixels of `after` differ from `before`, row by row.
std::vector<bool> BlurChanged(const PhotoPixels& before, const PhotoPixels& after) {
  // The flag of pixel (x, y) ends up at y * width + x, which the callers index by hand. Only
  // `before` sets the loop bounds, so both pictures must have the same size.
  std::vector<bool> changed;
  for (std::int32_t y = 0; y < before.Height(); ++y) {
    for (std::int32_t x = 0; x < before.Width(); ++x) changed.push_back(PixelOf(before, x, y) != PixelOf(after, x, y));
  }
  return changed;
}

// All four edges count as inside. The fractional rectangles used with this keep pixel centres off
// the edges of a picture in quarter turns, so the choice between open and closed edges does not
// decide a result there.
bool BlurInside(PhotoPoint p, PhotoRect r) {
  return p.X >= r.X && p.X <= r.X + r.Width && p.Y >= r.Y && p.Y <= r.Y + r.Height;
}

// The expected radii fit a fifth of the size, held between a floor that rises with the picture and
// a cap of 120: 100 / 5 = 20, while 1000 / 5 = 200 becomes 120. At size 20 the fifth is 4, so the
// floor of 10 applies; the 6000 x 4000 picture has a floor of 40.
TEST(PhotoBlurTest, RadiusGrowsWithTheRectangleBetweenTheFloorsAndTheCap) {
  struct Case {
    std::int32_t Width, Height;
    double Size;
    std::int32_t Radius;
  };
  // Sizes 102.5 and 112.5 give 20.5 and 22.5, which must become 20 and 22, so a half is not
  // rounded up. NaN and negative sizes land on the floor, and 1e300 on the cap, so no out-of-range
  // double may reach the conversion to an integer.
  const Case cases[] = {{1500, 1000, 100, 20},        {1500, 1000, 20, 10},    {6000, 4000, 10, 40},
                        {6000, 4000, 1000, 120},      {1500, 1000, 102.5, 20}, {1500, 1000, 112.5, 22},
                        {100, 100, std::nan(""), 10}, {100, 100, -50, 10},     {100, 100, 1e300, 120}};
  for (const Case& c : cases) {
    EXPECT_EQ(PhotoBlur::RadiusFor(c.Width, c.Height, c.Size), c.Radius)
        << c.Width << " x " << c.Height << ", " << c.Size;
  }
}

TEST(PhotoBlurTest, RectanglesThatChooseNothingLeaveTheSameState) {
  const PhotoStatePtr state = PhotoState::Start(BlurBusy(40, 30));
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The picture spans 40 x 30, so the first two lie wholly outside it. The last one is inside but
  // covers only 10.6 to 10.8 on both axes, between the pixel centres at 10.5 and 11.5, and so
  // chooses no pixel either.
  const PhotoRect rectangles[] = {{50, 50, 10, 10},  {-30, 5, 20, 10}, {5, 5, 0, 10},
                                  {5, 5, 10, -1},    {5, 5, kNaN, 10}, {kNaN, 5, 10, 10},
                                  {5, kInf, 10, 10}, {5, 5, kInf, 10}, {10.6, 10.6, 0.2, 0.2}};
  for (const PhotoRect& r : rectangles) {
    for (PhotoBlurStyle style : {PhotoBlurStyle::Blur, PhotoBlurStyle::Pixelate, PhotoBlurStyle::BlackBar}) {
      // The returned pointer is compared with the given one, not the contents: an edit that
      // changes nothing must hand back the very same state, so that a caller can tell by identity
      // that nothing happened.
      EXPECT_EQ(PhotoBlur::Apply(*state, std::nullopt, r, style), state) << r.ToString();
    }
  }
  // This rectangle would choose base pixels, so the unchanged state comes from the id alone: an id
  // that no pasted picture has must not fall back to the base.
  EXPECT_EQ(PhotoBlur::Apply(*state, Guid{1}, {5, 5, 10, 10}, PhotoBlurStyle::BlackBar), state);
}

TEST(PhotoBlurTest, BlackBarMakesChosenPixelsOpaqueBlackAndKeepsTheRestOfTheState) {
  // The base is blank, so its pixels are fully transparent and the bar must raise alpha as well as
  // set the colour. The pasted picture is there to show that an edit of the base leaves it alone.
  const PhotoStatePtr pasted = PhotoState::Start(Blank(20, 10))->Paste(Filled(2, 2, {1, 2, 3, 255}));
  const PhotoStatePtr blacked = PhotoBlur::Apply(*pasted, std::nullopt, {2, 3, 4, 2}, PhotoBlurStyle::BlackBar);
  EXPECT_EQ(blacked->Pasted, pasted->Pasted);
  EXPECT_EQ(blacked->Frame, pasted->Frame);
  for (std::int32_t y = 0; y < 10; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) {
      // The rectangle starts at (2, 3) and measures 4 x 2, so it holds the centres 2.5 to 5.5
      // across and 3.5 to 4.5 down: columns 2 to 5 and rows 3 to 4.
      const bool chosen = x >= 2 && x < 6 && y >= 3 && y < 5;
      EXPECT_EQ(PixelOf(blacked->Pixels, x, y), chosen ? kBlurBlack : Bgra{}) << x << ", " << y;
    }
  }
}

TEST(PhotoBlurTest, BlurKeepsAUniformAreaUniformAndATransparentOneTransparent) {
  // The half-transparent colour would shift if weighting by alpha were not undone afterwards, and
  // the fully transparent one has an alpha sum of 0, which must not be divided by.
  for (const Bgra colour : {Bgra{40, 90, 200, 255}, Bgra{40, 90, 200, 128}, Bgra{0, 0, 0, 0}}) {
    const PhotoStatePtr state = PhotoState::Start(Filled(60, 50, colour));
    // The box starts 5 pixels from the left and top edges, so a window of radius above 5 is cut
    // off there. Its mean must then be taken over the pixels present; dividing by the full window
    // size would darken the edge.
    const PhotoStatePtr blurred = PhotoBlur::Apply(*state, std::nullopt, {5, 5, 40, 30}, PhotoBlurStyle::Blur);
    EXPECT_EQ(*blurred->Pixels.Bgra(), *state->Pixels.Bgra());
  }
}

// Three passes of window means computed one pixel at a time, for comparison.
std::vector<double> BlurNaiveRegion(const PhotoPixels& picture, std::int32_t x0, std::int32_t y0, std::int32_t width,
                                    std::int32_t height, std::int32_t r) {
  // Four interleaved doubles for each pixel of the region, row by row, with coordinates relative
  // to (x0, y0). The result stays in this layout, and its colours stay multiplied by alpha, so the
  // caller has to divide by the fourth value.
  std::vector<double> values(static_cast<std::size_t>(width) * height * 4);
  const auto at = [&](std::vector<double>& v, std::int32_t x, std::int32_t y, int c) -> double& {
    return v[(static_cast<std::size_t>(y) * width + x) * 4 + c];
  };
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const Bgra p = PixelOf(picture, x0 + x, y0 + y);
      // Weighting by alpha keeps the hidden colour of transparent pixels out of the mean: a pixel
      // with alpha 0 adds 0 to the three colour sums.
      for (int c = 0; c < 3; ++c) at(values, x, y, c) = double(p[c]) * p[3];
      at(values, x, y, 3) = p[3];
    }
  }
  for (int pass = 0; pass < 3; ++pass) {
    // Each pass averages along rows and then along columns. Results go to `next`, because writing
    // into `values` would feed already averaged neighbours into the windows that follow.
    for (bool rows : {true, false}) {
      std::vector<double> next = values;
      for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
          for (int c = 0; c < 4; ++c) {
            double sum = 0;
            int count = 0;
            for (std::int32_t d = -r; d <= r; ++d) {
              const std::int32_t nx = rows ? x + d : x, ny = rows ? y : y + d;
              // Neighbours outside the region are left out of both sum and count. With r = 2, the
              // first pixel of a row is therefore averaged over 3 values and not 5.
              if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
              // Inputs and means are rounded to float, so the reference carries single-precision
              // rounding between passes; only the sum is kept in double.
              sum += float(at(values, nx, ny, c));
              ++count;
            }
            at(next, x, y, c) = float(sum / count);
          }
        }
      }
      values = next;
    }
  }
  return values;
}

TEST(PhotoBlurTest, BlurredMatchesWindowMeansThatShrinkAtTheRegionsEdges) {
  const PhotoPixels picture = Painted(23, 17, [](std::int32_t x, std::int32_t y) {
    // Every fourth column is transparent but still has colour, so an unweighted blur would give
    // different results. The other alphas run from 60 to 220, which fits a byte.
    return Bgra{std::uint8_t((x * 37 + y * 11) % 256), std::uint8_t((x * y * 5) % 256), std::uint8_t(x * 9),
                std::uint8_t(x % 4 == 0 ? 0 : 60 + y * 10)};
  });
  // Box (8, 6)..(13, 10) with its corner left out; radius 2 grows the region to (2, 0)..(19, 16).
  std::vector<std::uint8_t> chosen(5 * 4, 1);
  // Index 0 of the mask is the box's own top-left pixel (8, 6), not pixel (0, 0) of the picture.
  chosen[0] = 0;
  const PixelSelection selection{8, 6, 13, 10, chosen};
  const PhotoPixels blurred = PhotoBlur::Blurred(picture, selection, 2);
  // Three passes of radius 2 reach 3 x 2 = 6 pixels, which gives the left edge 8 - 6 = 2, the
  // right edge 13 + 6 = 19 and so a width of 17.
  const std::vector<double> naive = BlurNaiveRegion(picture, 2, 0, 17, 17, 2);
  for (std::int32_t y = 0; y < 17; ++y) {
    for (std::int32_t x = 0; x < 23; ++x) {
      const Bgra got = PixelOf(blurred, x, y);
      // Pixels outside the box and the corner left out of the mask must keep their exact bytes,
      // although they do feed the means of their chosen neighbours.
      if (!(x >= 8 && x < 13 && y >= 6 && y < 10) || (x == 8 && y == 6)) {
        EXPECT_EQ(got, PixelOf(picture, x, y)) << x << ", " << y;
        continue;
      }
      // The region begins at column 2 and row 0, so only x is shifted before indexing.
      const double* v = &naive[(static_cast<std::size_t>(y) * 17 + (x - 2)) * 4];
      ASSERT_GT(v[3], 0);
      // Dividing by the blurred alpha undoes the weighting. Rounding to a byte may be off by up to
      // 0.5, and the extra 0.001 leaves room for floating-point differences.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], v[c] / v[3], 0.5 + 1e-3) << x << ", " << y << " channel " << c;
      EXPECT_NEAR(got[3], v[3], 0.5 + 1e-3) << x << ", " << y;
    }
  }
}

TEST(PhotoBlurTest, PixelateJoinsASliverToItsFullNeighbour) {
  // Three cells of 10 x 10: blue, red and green; the green cell has only two chosen pixels.
  const PhotoPixels picture = Painted(30, 10, [](std::int32_t x, std::int32_t) {
    return x < 10 ? Bgra{255, 0, 0, 255} : x < 20 ? Bgra{0, 0, 255, 255} : Bgra{0, 255, 0, 255};
  });
  std::vector<std::uint8_t> chosen(300, 0);
  for (std::int32_t y = 0; y < 10; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) chosen[y * 30 + x] = 1;
  }
  // Chooses (20, 0) and (20, 1), 2 of the green cell's 100 pixels.
  chosen[0 * 30 + 20] = chosen[1 * 30 + 20] = 1;
  const PhotoPixels pixelated = PhotoBlur::Pixelated(picture, {0, 0, 30, 10, chosen}, 10);
  // The red cell's sums take the two green pixels: R = 100 x 255 / 102 = 250, G = 2 x 255 / 102 = 5.
  EXPECT_EQ(PixelOf(pixelated, 3, 4), (Bgra{255, 0, 0, 255}));
  EXPECT_EQ(PixelOf(pixelated, 15, 9), (Bgra{0, 5, 250, 255}));
  // The two slivers take the colour of the cell they joined, while the green pixels below and
  // beside them were not chosen and stay as they were.
  EXPECT_EQ(PixelOf(pixelated, 20, 0), (Bgra{0, 5, 250, 255}));
  EXPECT_EQ(PixelOf(pixelated, 20, 1), (Bgra{0, 5, 250, 255}));
  EXPECT_EQ(PixelOf(pixelated, 20, 2), (Bgra{0, 255, 0, 255}));
  EXPECT_EQ(PixelOf(pixelated, 25, 0), (Bgra{0, 255, 0, 255}));
}

TEST(PhotoBlurTest, PixelateBreaksTiesInRowOrderAndFallsBackToTheWholeSelection) {
  const PhotoPixels picture = Painted(30, 10, [](std::int32_t x, std::int32_t) {
    return x < 10 ? Bgra{255, 0, 0, 255} : x < 20 ? Bgra{255, 255, 255, 255} : Bgra{0, 0, 255, 255};
  });
  std::vector<std::uint8_t> tie(300, 0);
  for (std::int32_t y = 0; y < 10; ++y) {
    for (std::int32_t x = 0; x < 30; ++x) tie[y * 30 + x] = x < 10 || x >= 20;
  }
  tie[10] = 1;  // one white pixel between two full cells of 100
  // The white pixel touches two equally full cells, and the earlier one in row order must win. Had
  // it joined the red cell, the value would be (3, 3, 255) and the blue cell would stay pure.
  const PhotoPixels joinedLeft = PhotoBlur::Pixelated(picture, {0, 0, 30, 10, tie}, 10);
  // Blue cell plus one white pixel: G = R = 255 / 101 = 2.52 -> 3.
  EXPECT_EQ(PixelOf(joinedLeft, 10, 0), (Bgra{255, 3, 3, 255}));
  EXPECT_EQ(PixelOf(joinedLeft, 0, 0), (Bgra{255, 3, 3, 255}));
  EXPECT_EQ(PixelOf(joinedLeft, 29, 9), (Bgra{0, 0, 255, 255}));

  std::vector<std::uint8_t> apart(300, 0);
  apart[0] = apart[29] = 1;  // two slivers with no full neighbour: the whole selection's mean, 127.5 -> 128
  const PhotoPixels whole = PhotoBlur::Pixelated(picture, {0, 0, 30, 10, apart}, 10);
  // Neither cell has enough pixels of its own, so both get the mean of one blue and one red pixel.
  // The half is rounded up here.
  EXPECT_EQ(PixelOf(whole, 0, 0), (Bgra{128, 0, 128, 255}));
  EXPECT_EQ(PixelOf(whole, 29, 0), (Bgra{128, 0, 128, 255}));
  EXPECT_EQ(PixelOf(whole, 1, 0), (Bgra{255, 0, 0, 255}));
}

TEST(PhotoBlurTest, PixelateWeighsByAlphaAndABoxNarrowerThanACellIsOneColumn) {
  // Opaque and transparent rows alternate, so an unweighted mean would halve the colour to (100,
  // 50, 0). Weighted by alpha it stays (200, 100, 0).
  const PhotoPixels picture = Painted(6, 40, [](std::int32_t, std::int32_t y) {
    return y % 2 == 0 ? Bgra{200, 100, 0, 255} : Bgra{0, 0, 0, 0};
  });
  const std::vector<std::uint8_t> all(6 * 40, 1);
  const PhotoPixels pixelated = PhotoBlur::Pixelated(picture, {0, 0, 6, 40, all}, 10);
  // One column of four cells; transparent pixels add to the count only: alpha 255 / 2 -> 128.
  for (std::int32_t y = 0; y < 40; ++y) EXPECT_EQ(PixelOf(pixelated, 5, y), (Bgra{200, 100, 0, 128})) << y;
}

// The pixels a canvas rectangle changes are those whose centres the frame shows inside it.
void ExpectBlurBlackBarFollowsTheCanvas(const PhotoStatePtr& state, PhotoRect rectangle) {
  const PhotoStatePtr blacked = PhotoBlur::Apply(*state, std::nullopt, rectangle, PhotoBlurStyle::BlackBar);
  // Stops this helper at once if nothing was changed. ASSERT returns only from the function it
  // stands in, which must return void.
  ASSERT_NE(blacked, state);
  const std::vector<bool> changed = BlurChanged(state->Pixels, blacked->Pixels);
  int count = 0;
  for (std::int32_t y = 0; y < state->Pixels.Height(); ++y) {
    for (std::int32_t x = 0; x < state->Pixels.Width(); ++x) {
      // The centre is mapped forward from picture to canvas, so the expected choice follows from
      // ToCanvas alone, whatever the turn, mirroring or angle.
      const bool inside = BlurInside(state->Frame.ToCanvas(x + 0.5, y + 0.5), rectangle);
      EXPECT_EQ(changed[static_cast<std::size_t>(y) * state->Pixels.Width() + x], inside) << x << ", " << y;
      count += inside;
    }
  }
  // Without this, a rectangle that no centre falls into would compare nothing but unchanged
  // pixels.
  EXPECT_GT(count, 0);
}

TEST(PhotoBlurTest, ChangesThePixelsSeenUnderTheRectangleOfATurnedOrStraightenedPicture) {
  const PhotoStatePtr start = PhotoState::Start(BlurBusy(40, 30));
  // A 40 x 30 picture turned right has a canvas of 30 x 40, so a rectangle applied without regard
  // to the frame would hit other pixels.
  const PhotoFrame turned = start->Frame.RotateRight();
  ExpectBlurBlackBarFollowsTheCanvas(WithFrame(start, turned), {3.2, 21.7, 9.1, 6.3});
  ExpectBlurBlackBarFollowsTheCanvas(WithFrame(start, turned.FlipHorizontal()), {3.2, 21.7, 9.1, 6.3});
  ExpectBlurBlackBarFollowsTheCanvas(WithFrame(start, start->Frame.WithAngle(17, CropAspect::Free)),
                                     {12.3, 9.6, 14.2, 11.1});
}

TEST(PhotoBlurTest, ChangesTheRotatedPastedPictureUnderTheRectangleAndNotTheBase) {
  const PhotoStatePtr base = PhotoState::Start(BlurBusy(60, 50));
  const PhotoStatePtr pasted = base->Paste(BlurBusy(20, 16));
  const Guid id = pasted->Pasted->back()->Id;
  // The placed size equals the pixel size, so the layer is turned by 35 degrees about (30, 25) but
  // not scaled.
  const PhotoStatePtr rotated = pasted->Place(id, PastedPose{30, 25, 20, 16, 35, false});
  const PhotoRect rectangle{27.3, 21.9, 7.4, 6.2};
  const PhotoStatePtr blacked = PhotoBlur::Apply(*rotated, id, rectangle, PhotoBlurStyle::BlackBar);
  EXPECT_EQ(blacked->Pixels, rotated->Pixels);
  const PastedImage& before = *rotated->Find(id);
  const PastedImage& after = *blacked->Find(id);
  EXPECT_EQ(after.Placement, before.Placement);
  const std::vector<bool> changed = BlurChanged(before.Pixels, after.Pixels);
  int count = 0;
  for (std::int32_t y = 0; y < 16; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) {
      // Two steps lead from a layer pixel to the canvas: the placement takes it to base
      // coordinates, then the frame takes those to the canvas. Leaving out either would choose by
      // the wrong position.
      const PhotoPoint source = before.FromLocal(x + 0.5, y + 0.5);
      const bool inside = BlurInside(rotated->Frame.ToCanvas(source.X, source.Y), rectangle);
      EXPECT_EQ(changed[static_cast<std::size_t>(y) * 20 + x], inside) << x << ", " << y;
      count += inside;
    }
  }
  // The rectangle covers 7.4 x 6.2 = 45.9 units at a scale of 1, so far more than 10 centres are
  // expected inside.
  EXPECT_GT(count, 10);
}

}  // namespace
}  // namespace pelmorant
