#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "model/photo/ArrowGeometry.h"
#include "model/photo/ShapeConstraint.h"

namespace pelmorant {
namespace {

TEST(ArrowGeometryTest, CurveControlBowsLeftOfTheDirectionOfTravel) {
  const struct {
    PhotoPoint Start, End, Expected;
  } cases[] = {
      {{0, 0}, {100, 0}, {50, -30}},   // left to right bows upward
      {{100, 0}, {0, 0}, {50, 30}},    // right to left bows downward
      {{0, 0}, {0, 100}, {30, 50}},    // downward bows to the right of the page
      {{10, 20}, {10, 20}, {10, 20}},  // no length, no bow
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArrowGeometry::CurveControl(c.Start, c.End), c.Expected) << c.Start.ToString() << c.End.ToString();
  }
}

TEST(ArrowGeometryTest, CurveAtIsTheQuadraticBezierPoint) {
  const PhotoPoint p0{0, 0}, p1{50, -30}, p2{100, 0};
  EXPECT_EQ(ArrowGeometry::CurveAt(p0, p1, p2, 0), p0);
  EXPECT_EQ(ArrowGeometry::CurveAt(p0, p1, p2, 1), p2);
  EXPECT_EQ(ArrowGeometry::CurveAt(p0, p1, p2, 0.5), (PhotoPoint{50, -15}));
  EXPECT_EQ(ArrowGeometry::CurveAt(p0, p1, p2, 0.25), (PhotoPoint{25, -11.25}));
}

TEST(ArrowGeometryTest, EndDirectionIsTheUnitVectorIntoTheEnd) {
  const struct {
    PhotoPoint Start, End;
    bool Curved;
    PhotoPoint Expected;
  } cases[] = {
      {{0, 0}, {100, 0}, false, {1, 0}},
      {{0, 0}, {0, -5}, false, {0, -1}},
      {{0, 0}, {3, 4}, false, {0.6, 0.8}},
      {{0, 0}, {100, 0}, true, {50 / std::sqrt(3400.0), 30 / std::sqrt(3400.0)}},  // from (50, -30)
      {{7, 7}, {7, 7}, false, {1, 0}},
      {{7, 7}, {7, 7}, true, {1, 0}},
      {{0, 0}, {1e-10, 0}, false, {1, 0}},  // closer than 1e-9
  };
  for (const auto& c : cases) {
    const PhotoPoint d = ArrowGeometry::EndDirection(c.Start, c.End, c.Curved);
    EXPECT_NEAR(d.X, c.Expected.X, 1e-15) << c.End.ToString() << c.Curved;
    EXPECT_NEAR(d.Y, c.Expected.Y, 1e-15) << c.End.ToString() << c.Curved;
  }
}

TEST(ArrowGeometryTest, TaperRunsAlongTheShaftWithHalfWidthsEitherSide) {
  // Rightward: n = (0, -1), so the first side is above.
  EXPECT_EQ(ArrowGeometry::Taper({0, 0}, {100, 0}, 10, 2),
            (std::array<PhotoPoint, 4>{PhotoPoint{0, -5}, {100, -1}, {100, 1}, {0, 5}}));
  // Downward: n = (1, 0).
  EXPECT_EQ(ArrowGeometry::Taper({0, 0}, {0, 50}, 4, 8),
            (std::array<PhotoPoint, 4>{PhotoPoint{2, 0}, {4, 50}, {-4, 50}, {-2, 0}}));
}

TEST(ShapeConstraintTest, Snap45SnapsToTheNearestOfEightDirections) {
  const struct {
    PhotoPoint End, Expected;
  } cases[] = {
      {{100, 30}, {100, 0}},    {{30, 100}, {0, 100}},
      {{-100, 80}, {-90, 90}},  {{100, 41}, {100, 0}},  // rise 41 below 41.42
      {{100, 42}, {71, 71}},                            // just above: diagonal at the mean
      {{-40, -100}, {0, -100}},                         // run 40 below 41.42: vertical
      {{0, 0}, {0, 0}},                                 // no length: diagonal of zero, signs positive
      {{0, -10}, {0, -10}},     {{-10, 0}, {-10, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShapeConstraint::Snap45({0, 0}, c.End), c.Expected) << c.End.ToString();
  }
}

TEST(ShapeConstraintTest, SquareTakesTheLongerSideTowardTheEnd) {
  const struct {
    PhotoPoint Start, End, Expected;
  } cases[] = {
      {{0, 0}, {-30, 10}, {-30, 30}},
      {{0, 0}, {10, 40}, {40, 40}},
      {{5, 5}, {5, -15}, {25, -15}},  // zero difference in x counts as positive
      {{5, 5}, {5, 5}, {5, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShapeConstraint::Square(c.Start, c.End), c.Expected) << c.End.ToString();
  }
}

}  // namespace
}  // namespace pelmorant
