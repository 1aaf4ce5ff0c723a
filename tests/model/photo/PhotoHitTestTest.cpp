/*
 * Checks which layer lies under a canvas point, which layers a rectangle touches, how a segment is
 * clipped and which marks an eraser stroke removes. The helpers build small states with paint at
 * known pixels, by way of Start, Paste and AddMark. A hit is then compared by pointer with the
 * layer taken from the back of Pasted, where the newest layer stands. Edits return a state rather
 * than changing the one they are called on, so an erase that finds nothing can be recognised by
 * getting the same pointer back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "BlankPictures.h"
#include "model/photo/PhotoState.h"

namespace pelmorant {
namespace {

using testing::Bgra;
using testing::Blank;
using testing::Filled;
using testing::Painted;

constexpr Bgra kHitInk{0, 0, 255, 255};
constexpr Bgra kHitClear{};

// Marks whose drawings are made here, placed with their top-left pixel at (x, y) on a 400 x 300
// canvas, so that layer pixel (i, j) covers canvas (x + i, y + j) to (x + i + 1, y + j + 1).
PhotoStatePtr HitMarkAt(const PhotoStatePtr& state, PhotoMark mark, PhotoPixels drawing, double x, double y) {
  return state->AddMark(std::move(mark), std::move(drawing), x, y, PhotoPoint{0, 0});
}

PhotoStatePtr HitCanvas() { return PhotoState::Start(Filled(400, 300, {200, 200, 200, 255})); }

PhotoMark HitPen() {
  const PhotoPoint points[] = {{0, 0}, {5, 5}};
  return PhotoMark::Drawn(PhotoMarkKind::Pen, points, PhotoColor{255, 0, 0}, 3);
}

// A 200 x 200 pen drawing painted only at its pixel (100, 100).
PhotoPixels HitDot() {
  // Placed with HitMarkAt at (100, 50), this pixel covers canvas (200, 150) to (201, 151), so the
  // tests aim at its middle, (200.5, 150.5).
  return Painted(200, 200, [](std::int32_t x, std::int32_t y) { return x == 100 && y == 100 ? kHitInk : kHitClear; });
}

// A filled ellipse mark from (0, 0) to (20, 10) with thickness 2, anchored at drawing pixel
// (2, 2): its centre is drawing pixel (12, 7). Filled draws paint all over it, else on the rim.
PastedImage HitEllipse(bool filled) {
  const PhotoPoint points[] = {{0, 0}, {20, 10}};
  PhotoMark mark = PhotoMark::Drawn(PhotoMarkKind::Ellipse, points, PhotoColor{0, 0, 0}, 2);
  if (filled) mark.ShapeFill = PhotoColor{9, 9, 9};
  PastedImage layer;
  // The drawing is 20 x 10 plus the anchor's margin of 2 on each side, hence 24 x 14.
  layer.Pixels = Painted(24, 14, [&](std::int32_t x, std::int32_t y) {
    // Dividing the offsets of the pixel's middle by the half axes 10 and 5 makes r equal 1 on the
    // ellipse's edge. Rim pixel (2, 7) gives u = -0.95, v = 0.1 and r = 0.9125, which is painted
    // either way; the centre pixel gives r = 0.0125, painted only when filled.
    const double u = (x + 0.5 - 12) / 10, v = (y + 0.5 - 7) / 5, r = u * u + v * v;
    return (filled ? r <= 1 : r <= 1 && r >= 0.6) ? kHitInk : kHitClear;
  });
  // The first two numbers are the centre, so the drawing's left edge is at 50 - 12 = 38 and its
  // top at 50 - 7 = 43.
  layer.Placement = {50, 50, 24, 14, 0, false};
  layer.Mark = mark;
  layer.MarkAnchor = PhotoPoint{2, 2};
  return layer;
}

TEST(PhotoHitTestTest, PasteIsHitAnywhereInItsRectangleAndAMarkOnlyOnItsPaint) {
  const PhotoPixels cornered =
      Painted(10, 10, [](std::int32_t x, std::int32_t y) { return x + y < 3 ? kHitClear : kHitInk; });
  const PhotoStatePtr pasted = HitCanvas()->Paste(cornered);
  const PhotoLayer picture = pasted->Pasted->back();
  const PhotoRect bounds = pasted->PoseOf(picture->Id)->Bounds();
  // Half a pixel in from the corner falls on drawing pixel (0, 0), which is clear; a pasted
  // picture is hit there all the same.
  EXPECT_EQ(pasted->PastedAt(bounds.X + 0.5, bounds.Y + 0.5, 3), picture);  // a transparent corner

  PhotoMark callout;
  callout.Kind = PhotoMarkKind::Callout;
  // The callout covers (20, 20) to (40, 30), far from the picture pasted in the middle of the
  // canvas. Its clear column 10 lies at canvas x from 30 to 31, so a miss there cannot be hidden
  // by a layer below.
  const PhotoStatePtr withCallout =
      HitMarkAt(pasted, callout,
                Painted(20, 10, [](std::int32_t x, std::int32_t) { return x == 10 ? kHitClear : kHitInk; }), 20, 20);
  const PhotoLayer bubble = withCallout->Pasted->back();
  EXPECT_EQ(withCallout->PastedAt(25.5, 25.5, 3), bubble);
  EXPECT_EQ(withCallout->PastedAt(30.5, 25.5, 3), nullptr);  // the gap, whatever the tolerance
  EXPECT_EQ(withCallout->MarkAt(30.5, 25.5, 3, false), nullptr);
  EXPECT_EQ(withCallout->MarkAt(25.5, 25.5, 0, false), bubble);
  EXPECT_EQ(withCallout->PastedAt(std::nan(""), 25.5, 3), nullptr);
  EXPECT_EQ(withCallout->MarkAt(25.5, std::numeric_limits<double>::infinity(), 3, false), nullptr);
}

TEST(PhotoHitTestTest, ATextMarkIsHitAnywhereInItsBox) {
  // The 30 x 12 drawing is wholly clear, so a hit can come from the box alone, here (100, 100) to
  // (130, 112). Asking for outlines only makes no difference to a text mark.
  const PhotoStatePtr state =
      HitMarkAt(HitCanvas(), PhotoMark::TextMark("hi", 12, "Sans", {}, {}, true), Blank(30, 12), 100, 100);
  EXPECT_EQ(state->MarkAt(115.5, 106.5, 0, true), state->Pasted->back());
  EXPECT_EQ(state->MarkAt(131, 106.5, 0, true), nullptr);
}

TEST(PhotoHitTestTest, APenStrokeIsHitBesideItsPaintUpTo64Pixels) {
  const PhotoStatePtr state = HitMarkAt(HitCanvas(), HitPen(), HitDot(), 100, 50);
  const PhotoLayer pen = state->Pasted->back();
  const double dotX = 200.5, dotY = 150.5;
  struct Case {
    double Dx;
    double Tolerance;
    bool Hit;
  };
  // Dx counts whole pixels from the dot. At 3 pixels a tolerance of 2 misses but 2.1 hits, so a
  // fraction reaches one pixel further. The rows at 64 and 65 pin the limit, which holds however
  // large the tolerance is, and a NaN tolerance misses even one pixel away.
  const Case cases[] = {{0, 0, true},   {3, 2, false},     {3, 3, true},       {3, 2.1, true},           {64, 64, true},
                        {64, 70, true}, {65, 1000, false}, {70, 1e300, false}, {1, std::nan(""), false}, {-3, 3, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(state->MarkAt(dotX + c.Dx, dotY, c.Tolerance, false) == pen, c.Hit) << c.Dx << " at " << c.Tolerance;
  }
}

TEST(PhotoHitTestTest, OutlineOnlyPassesThroughTheInsideOfAFilledShape) {
  const PhotoStatePtr base = HitCanvas();
  // The solid pen drawing spans (40, 40) to (80, 80) and lies under the whole painted ellipse, so
  // a point that passes through the shape must land on the pen.
  const PhotoStatePtr under = HitMarkAt(base, HitPen(), Filled(40, 40, kHitInk), 40, 40);
  const PhotoLayer pen = under->Pasted->back();
  for (const bool filled : {true, false}) {
    PastedImage ellipse = HitEllipse(filled);
    ellipse.Id = Guid{static_cast<std::uint32_t>(filled ? 7 : 8)};
    // The layer list is copied and a state built from it directly, which keeps the ellipse's
    // hand-made placement and anchor. The pen stays first, and therefore beneath.
    PhotoLayers layers = *under->Pasted;
    layers.push_back(std::make_shared<const PastedImage>(ellipse));
    const PhotoState state(base->Pixels, base->Frame, std::make_shared<const PhotoLayers>(layers), {});
    const PhotoLayer shape = state.Pasted->back();
    // The drawing's centre pixel (12, 7) lies at source (50, 50); its rim pixel (2, 7) at (40, 50).
    if (filled) {
      EXPECT_EQ(state.MarkAt(50.2, 50.2, 0.5, false), shape);
      EXPECT_EQ(state.MarkAt(50.2, 50.2, 0.5, true), pen);
      EXPECT_TRUE(PhotoState::InsideFill(*shape, 50.2, 50.2, 0.5));
      // The rim is the outline, not the fill, even on a filled shape.
      EXPECT_FALSE(PhotoState::InsideFill(*shape, 40.5, 50.2, 0.5));
    } else {
      // An unfilled ellipse has no paint in its middle, so the pen is found with or without the
      // outline-only flag.
      EXPECT_EQ(state.MarkAt(50.2, 50.2, 0, false), pen);
      EXPECT_EQ(state.MarkAt(50.2, 50.2, 0, true), pen);
      EXPECT_FALSE(PhotoState::InsideFill(*shape, 50.2, 50.2, 0.5));
    }
    EXPECT_EQ(state.MarkAt(40.5, 50.5, 0, true), shape);
    EXPECT_EQ(state.MarkAt(40.5, 50.5, 0, false), shape);
  }
}

TEST(PhotoHitTestTest, PastedInCountsTouchingBounds) {
  const PhotoStatePtr state = HitCanvas()->Paste(Filled(40, 20, kHitInk));  // 180..220 by 140..160
  const Guid id = state->Pasted->back()->Id;
  EXPECT_EQ(state->PastedIn({220, 150, 0, 0}), std::vector<Guid>{id});
  // This rectangle ends at (180, 140) and shares just that corner point with the picture.
  EXPECT_EQ(state->PastedIn({100, 100, 80, 40}), std::vector<Guid>{id});
  EXPECT_EQ(state->PastedIn({220.01, 150, 5, 5}), std::vector<Guid>{});
  const PhotoStatePtr two = state->Paste(Filled(4, 4, kHitInk));
  // The second picture covers (198, 148) to (202, 152). Both overlap the query, and the ids come
  // back in layer order, the lower one first.
  EXPECT_EQ(two->PastedIn({199, 149, 2, 2}), (std::vector<Guid>{id, two->Pasted->back()->Id}));
}

TEST(PhotoHitTestTest, ClipKeepsThePartOfASegmentInsideTheRectangle) {
  using Segment = std::pair<PhotoPoint, PhotoPoint>;
  EXPECT_EQ(PhotoState::Clip(-10, 5, 30, 5, 0, 0, 10, 10), (Segment{{0, 5}, {10, 5}}));
  EXPECT_EQ(PhotoState::Clip(2, 2, 3, 4, 0, 0, 10, 10), (Segment{{2, 2}, {3, 4}}));
  EXPECT_EQ(PhotoState::Clip(-5, 20, 20, 20, 0, 0, 10, 10), std::nullopt);
  EXPECT_EQ(PhotoState::Clip(-5, -5, -1, 20, 0, 0, 10, 10), std::nullopt);
  // A segment of no length inside the rectangle is kept as a point, which a click without movement
  // relies on when a stroke is clipped.
  EXPECT_EQ(PhotoState::Clip(5, 5, 5, 5, 0, 0, 10, 10), (Segment{{5, 5}, {5, 5}}));
  // Both ends are outside, yet the line x + y = 10 crosses the rectangle: it enters at 2/16 of its
  // length, (0, 10), and leaves at 12/16, (10, 0).
  EXPECT_EQ(PhotoState::Clip(-2, 12, 14, -4, 0, 0, 10, 10), (Segment{{0, 10}, {10, 0}}));
}

TEST(PhotoHitTestTest, EraseRemovesTouchedMarksUnlessAPastedPictureShieldsThem) {
  const PhotoStatePtr marked = HitMarkAt(HitCanvas(), HitPen(), HitDot(), 100, 50);  // paint at (200, 150)
  const Guid pen = marked->Pasted->back()->Id;
  // A picture over the dot: opaque on its left half (x < 200), transparent on its right.
  const PhotoStatePtr covered = marked->Paste(Painted(40, 40, [](std::int32_t x, std::int32_t) {
    return x < 20 ? Bgra{1, 1, 1, 255} : kHitClear;
  }));

  const PhotoStatePtr erased = marked->EraseMarks(150, 150.5, 250, 150.5, 2);
  ASSERT_NE(erased, marked);
  EXPECT_EQ(erased->Find(pen), nullptr);
  // Pictures compare equal only over the same array, so this shows that erasing a mark shares the
  // base pixels instead of copying them.
  EXPECT_EQ(erased->Pixels, marked->Pixels);

  // Through the opaque half only: shielded. Through the transparent half: erased.
  EXPECT_EQ(covered->EraseMarks(199.2, 140, 199.2, 160, 1), covered);
  const PhotoStatePtr throughClear = covered->EraseMarks(201.5, 140, 201.5, 160, 1);
  EXPECT_EQ(throughClear->Find(pen), nullptr);
  // The stroke went over the pasted picture too, which must survive because it is not a mark.
  EXPECT_NE(throughClear->Find(covered->Pasted->back()->Id), nullptr);
}

// Pointer equality is the point here: a stroke that removes nothing hands back the very same
// state, so a caller can tell that there was no change.
TEST(PhotoHitTestTest, EraseLeavesTheSameStateForClicksAwayNaNAndStrokesOutside) {
  const PhotoStatePtr marked = HitMarkAt(HitCanvas(), HitPen(), HitDot(), 100, 50);
  EXPECT_NE(marked->EraseMarks(200.5, 150.5, 200.5, 150.5, 0.5), marked);  // a click on the dot: one sample
  EXPECT_EQ(marked->EraseMarks(210.5, 150.5, 210.5, 150.5, 0.5), marked);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(marked->EraseMarks(kNaN, 150, 250, 150, 5), marked);
  EXPECT_EQ(marked->EraseMarks(150, 150, 250, 150, kInf), marked);
  EXPECT_EQ(marked->EraseMarks(150, 150, kInf, 150, 5), marked);
  EXPECT_EQ(marked->EraseMarks(-50, -50, -20, 500, 5), marked);
}

}  // namespace
}  // namespace pelmorant
