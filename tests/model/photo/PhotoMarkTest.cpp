/*
 * Checks how marks are made, compared, scaled and named. Marks come from a plain member list, from
 * TextMark or from Drawn, and Scaled returns a changed copy. A mark holds its points through a
 * shared pointer to a constant list, and comparing marks compares that pointer, which is why
 * several tests compare the points separately.
 */
#include "model/photo/PhotoMark.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

const PhotoColor kInk{200, 10, 10};

// Copies the list out so that tests compare point values rather than the identity of the shared
// list.
std::vector<PhotoPoint> Points(const PhotoMark& mark) { return *mark.Points; }

TEST(PhotoMarkTest, AMarkMadeWithOnlyItsFirstMembersHasTheDefaults) {
  // Ten members are given, up to the callout shape; those after it must take their default values.
  const PhotoMark mark{PhotoMarkKind::Number, 3, "", 24, kInk, kInk, kInk, 0, 0, CalloutShape::Rounded};
  EXPECT_EQ(mark.FontFamily, "Segoe UI");
  EXPECT_TRUE(mark.Points->empty());
  EXPECT_FALSE(mark.ShapeFill.has_value());
  EXPECT_EQ(mark.ArrowStyle, ArrowStyle::Straight);
  EXPECT_EQ(mark.Align, TextAlign::Left);
  EXPECT_EQ(mark.Effect, TextEffect::None);
  EXPECT_FALSE(mark.NoFill || mark.Bold || mark.Italic || mark.Underline);
  EXPECT_EQ(mark.Thickness, 0);
  // Marks without points share the empty list, so they compare equal.
  EXPECT_EQ(mark, (PhotoMark{PhotoMarkKind::Number, 3, "", 24, kInk, kInk, kInk, 0, 0, CalloutShape::Rounded}));
}

TEST(PhotoMarkTest, OnlyPenToEllipseAreDrawn) {
  const struct {
    PhotoMarkKind Kind;
    bool Drawn;
  } cases[] = {{PhotoMarkKind::Number, false},   {PhotoMarkKind::Callout, false},    {PhotoMarkKind::Text, false},
               {PhotoMarkKind::Pen, true},       {PhotoMarkKind::Highlighter, true}, {PhotoMarkKind::Arrow, true},
               {PhotoMarkKind::Rectangle, true}, {PhotoMarkKind::Ellipse, true},     {PhotoMarkKind(8), false},
               {PhotoMarkKind(-1), false}};
  for (const auto& c : cases) {
    PhotoMark mark;
    mark.Kind = c.Kind;
    EXPECT_EQ(mark.IsDrawn(), c.Drawn) << static_cast<int>(c.Kind);
  }
}

TEST(PhotoMarkTest, TextMarkUsesTheFillForFillAndOutline) {
  const PhotoColor fill{1, 2, 3};
  const PhotoMark mark = PhotoMark::TextMark("Hello", 32, "DejaVu Sans", kInk, fill, true);
  EXPECT_EQ(mark.Kind, PhotoMarkKind::Text);
  EXPECT_EQ(mark.Number, 0);
  EXPECT_EQ(mark.Text, "Hello");
  EXPECT_EQ(mark.FontSize, 32);
  EXPECT_EQ(mark.Fill, fill);
  EXPECT_EQ(mark.Outline, fill);
  EXPECT_EQ(mark.Ink, kInk);
  EXPECT_EQ(mark.TailX, 0);
  EXPECT_EQ(mark.TailY, 0);
  EXPECT_EQ(mark.Shape, CalloutShape::Rounded);
  EXPECT_EQ(mark.FontFamily, "DejaVu Sans");
  // The fill colour is stored even though the mark is not to be filled; the flag does not clear
  // it.
  EXPECT_TRUE(mark.NoFill);
}

TEST(PhotoMarkTest, DrawnKeepsEveryPointOfStrokesAndTheEndsOfShapes) {
  // Drawn moves the points so that the first becomes (0, 0): (15, 12) turns into (5, 2) and (40,
  // 50) into (30, 40). Pen and highlighter keep the middle point, while the other three kinds keep
  // just the two ends.
  const std::vector<PhotoPoint> stroke = {{10, 10}, {15, 12}, {40, 50}};
  const std::vector<PhotoPoint> all = {{0, 0}, {5, 2}, {30, 40}};
  const std::vector<PhotoPoint> ends = {{0, 0}, {30, 40}};
  const struct {
    PhotoMarkKind Kind;
    std::vector<PhotoPoint> Expected;
  } cases[] = {{PhotoMarkKind::Pen, all},
               {PhotoMarkKind::Highlighter, all},
               {PhotoMarkKind::Arrow, ends},
               {PhotoMarkKind::Rectangle, ends},
               {PhotoMarkKind::Ellipse, ends}};
  for (const auto& c : cases) {
    const PhotoMark mark = PhotoMark::Drawn(c.Kind, stroke, kInk, 6);
    EXPECT_EQ(Points(mark), c.Expected) << static_cast<int>(c.Kind);
    EXPECT_EQ(mark.Kind, c.Kind);
    EXPECT_EQ(mark.Thickness, 6);
    EXPECT_EQ(mark.Fill, kInk);
    EXPECT_EQ(mark.Outline, kInk);
    EXPECT_EQ(mark.Ink, kInk);
    EXPECT_EQ(mark.Text, "");
    EXPECT_EQ(mark.FontSize, 0);
    EXPECT_EQ(mark.Number, 0);
  }
  // With one point, the start is also the end, so an arrow still gets two points, both at the
  // origin.
  EXPECT_EQ(Points(PhotoMark::Drawn(PhotoMarkKind::Arrow, std::vector<PhotoPoint>{{3, 4}}, kInk, 1)),
            (std::vector<PhotoPoint>{{0, 0}, {0, 0}}));
  testing::ExpectArgumentError([] { PhotoMark::Drawn(PhotoMarkKind::Pen, {}, kInk, 1); },
                               "A drawn mark needs at least one point.", "points");
}

TEST(PhotoMarkTest, EqualPointsInSeparateListsMakeDifferentMarks) {
  const std::vector<PhotoPoint> stroke = {{1, 1}, {2, 2}};
  const PhotoMark first = PhotoMark::Drawn(PhotoMarkKind::Pen, stroke, kInk, 2);
  const PhotoMark second = PhotoMark::Drawn(PhotoMarkKind::Pen, stroke, kInk, 2);
  EXPECT_EQ(Points(first), Points(second));
  EXPECT_NE(first, second);
  // A copied mark points to the same list and so stays equal, unlike two marks from separate Drawn
  // calls.
  EXPECT_EQ(first, PhotoMark(first));
}

TEST(PhotoMarkTest, ScaledMultipliesSizesTailThicknessAndPointsOnly) {
  PhotoMark mark{PhotoMarkKind::Callout, 4, "Hi", 24, kInk, PhotoColor{1, 1, 1}, PhotoColor{2, 2, 2}, 10, -20,
                 CalloutShape::Cloud};
  mark.Thickness = 3;
  mark.Points = std::make_shared<const PhotoPoints>(PhotoPoints{{0, 0}, {1.5, -2}});
  const PhotoMark scaled = mark.Scaled(2);
  EXPECT_EQ(scaled.FontSize, 48);
  EXPECT_EQ(scaled.TailX, 20);
  EXPECT_EQ(scaled.TailY, -40);
  EXPECT_EQ(scaled.Thickness, 6);
  EXPECT_EQ(Points(scaled), (std::vector<PhotoPoint>{{0, 0}, {3, -4}}));
  // Points are shared and constant, so scaling must build a new list; changing the old one would
  // alter other marks that hold it.
  EXPECT_NE(scaled.Points, mark.Points);
  // Putting the five scaled members back must give the original mark again, which proves that
  // Scaled left the text, number, colours, shape and the rest alone. The old pointer has to be
  // restored as well, since equal points in another list would not compare equal.
  PhotoMark rest = scaled;
  rest.FontSize = mark.FontSize;
  rest.TailX = mark.TailX;
  rest.TailY = mark.TailY;
  rest.Thickness = mark.Thickness;
  rest.Points = mark.Points;
  EXPECT_EQ(rest, mark);
}

TEST(PhotoMarkTest, EnumerationsAreNamedByTheirMembers) {
  EXPECT_EQ(EnumName(PhotoMarkKind::Highlighter), "Highlighter");
  EXPECT_EQ(EnumName(CalloutShape::Cloud), "Cloud");
  EXPECT_EQ(EnumName(TextAlign::Centre), "Centre");
  EXPECT_EQ(EnumName(TextEffect::Shadow), "Shadow");
  EXPECT_EQ(EnumName(ArrowStyle::DoubleHeaded), "DoubleHeaded");
  EXPECT_EQ(EnumFromNameIgnoringCase<ArrowStyle>("tapered"), ArrowStyle::Tapered);
  // A value without a name gives an empty result rather than a made-up string.
  EXPECT_FALSE(EnumName(PhotoMarkKind(8)).has_value());
}

}  // namespace
}  // namespace pelmorant
