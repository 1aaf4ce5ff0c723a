/*
 * Renders annotation marks and checks the size, the anchor and chosen pixels of the resulting
 * pictures. Small builders make marks in fixed, easily told colours, the painter turns them into
 * drawings, and the pixel helpers read single pixels or the bounds of matching ones. The anchor is
 * the point of the drawing that belongs to the mark's position, so most expected coordinates are
 * counted from it. The last test feeds the conversion from premultiplied to straight colours
 * directly, without a painter.
 */
#include "engine/photo/PhotoMarkPainter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/photo/MarkFonts.h"
#include "engine/photo/StraightPixels.h"
#include "support/IsolatedFontSettings.h"
#include "support/PixelBounds.h"
#include "support/StillWriter.h"

namespace pelmorant {
namespace {

using MarkBgra = std::array<std::uint8_t, 4>;

// Compared word for word with the exception's text, so a change of the painter's wording has to be
// made here too.
constexpr const char* kMarkTooLargeMessage =
    "The mark is too large to draw: make it smaller (a callout: move its tail nearer).";
// These are red, green, blue, while pixels are read as blue, green, red, alpha: this red comes
// back as {0, 0, 200, 255}.
constexpr PhotoColor kPainterRed{200, 0, 0};
constexpr PhotoColor kPainterWhite{255, 255, 255};
constexpr PhotoColor kPainterBlack{0, 0, 0};
constexpr PhotoColor kPainterBlue{0, 0, 255};
constexpr PhotoColor kPainterYellow{255, 255, 0};

// The coordinates are not checked and must lie inside the drawing. In a drawing 55 wide, pixel
// (42, 27) starts at byte (27 * 55 + 42) * 4 = 6108.
MarkBgra MarkPixel(const MarkDrawing& drawing, int x, int y) {
  const auto& bytes = *drawing.Pixels.Bgra();
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(drawing.Pixels.Width()) + x) * 4;
  return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

// Same size, anchor and bytes (drawings compare their pixel arrays by identity).
bool SameDrawing(const MarkDrawing& a, const MarkDrawing& b) {
  return a.Pixels.Width() == b.Pixels.Width() && a.Pixels.Height() == b.Pixels.Height() && a.AnchorX == b.AnchorX &&
         a.AnchorY == b.AnchorY && *a.Pixels.Bgra() == *b.Pixels.Bgra();
}

// Where the drawing holds exactly this pixel.
testing::PixelBounds MarkPixelsOf(const MarkDrawing& drawing, MarkBgra pixel) {
  // The match is exact in all four bytes, so blended pixels along smooth edges do not count.
  return testing::BoundsWhere(drawing.Pixels.Width(), drawing.Pixels.Height(),
                              [&](int x, int y) { return MarkPixel(drawing, x, y) == pixel; });
}

PhotoMark NumberMark(int number, double size) {
  PhotoMark mark;
  mark.Kind = PhotoMarkKind::Number;
  mark.Number = number;
  mark.FontSize = size;
  mark.Fill = kPainterRed;
  mark.Outline = kPainterWhite;
  mark.Ink = kPainterBlack;
  return mark;
}

// The tail is given as an offset from the bubble's anchor, not as a position in the picture; (0,
// 0) gives a bubble without a visible tail.
PhotoMark CalloutMark(double tailX, double tailY) {
  PhotoMark mark;
  mark.Kind = PhotoMarkKind::Callout;
  mark.Text = "Look here";
  mark.FontSize = 24;
  mark.Fill = kPainterWhite;
  mark.Outline = kPainterRed;
  mark.Ink = kPainterBlack;
  mark.TailX = tailX;
  mark.TailY = tailY;
  return mark;
}

// White letters on a blue box, unless a test sets NoFill.
PhotoMark TextOf(const std::string& text, double size, TextEffect effect) {
  PhotoMark mark = PhotoMark::TextMark(text, size, "Segoe UI", kPainterWhite, kPainterBlue, false);
  mark.Effect = effect;
  return mark;
}

PhotoMark DrawnMark(PhotoMarkKind kind, std::vector<PhotoPoint> points, double thickness) {
  return PhotoMark::Drawn(kind, points, kPainterBlue, thickness);
}

// The font settings are declared first, so they are in place before the painter is built and are
// destroyed after it.
class PhotoMarkPainterTest : public ::testing::Test {
 protected:
  testing::IsolatedFontSettings settings_;
  PhotoMarkPainter painter_;
};

TEST_F(PhotoMarkPainterTest, BadgeOfSize24IsA55PixelRingedDiscAroundItsDigit) {
  const MarkDrawing badge = painter_.Render(NumberMark(7, 24));
  EXPECT_EQ(badge.Pixels.Width(), 55);
  EXPECT_EQ(badge.Pixels.Height(), 55);
  EXPECT_DOUBLE_EQ(badge.AnchorX, 27.5);
  EXPECT_DOUBLE_EQ(badge.AnchorY, 27.5);
  // The pixel's centre is 42.5 - 27.5 = 15 from the middle, well inside the ring, which begins at
  // 22.8 - 1.68 = 21.12.
  EXPECT_EQ(MarkPixel(badge, 42, 27), (MarkBgra{0, 0, 200, 255})) << "fill inside the ring";
  // This pixel's centre lies 23 from the middle, within the ring's span of 21.12 to 24.48, and so
  // does the one at (27, 4) above. At (54, 27) the distance is 27, which is beyond the ring.
  EXPECT_EQ(MarkPixel(badge, 50, 27), (MarkBgra{255, 255, 255, 255})) << "ring 3.36 wide at radius 22.8";
  EXPECT_EQ(MarkPixel(badge, 27, 4), (MarkBgra{255, 255, 255, 255}));
  EXPECT_EQ(MarkPixel(badge, 54, 27)[3], 0);
  EXPECT_EQ(MarkPixel(badge, 0, 0), (MarkBgra{0, 0, 0, 0}));
  // Black is used for the digit alone, so these bounds are the digit's. They must not be empty
  // before their centre is asked for.
  const auto digit = MarkPixelsOf(badge, {0, 0, 0, 255});
  ASSERT_FALSE(digit.Empty());
  EXPECT_NEAR(digit.CentreX(), 27.5, 1.5);
  EXPECT_NEAR(digit.CentreY(), 27.5, 1.5);
  EXPECT_GT(painter_.Render(NumberMark(1234, 24)).Pixels.Width(), 55) << "a wide number widens the badge";
}

TEST_F(PhotoMarkPainterTest, CalloutTailShowsOnlyBeyondHalfTheBubble) {
  const MarkDrawing plain = painter_.Render(CalloutMark(0, 0));
  const MarkDrawing shortTail = painter_.Render(CalloutMark(0, 10));
  EXPECT_TRUE(SameDrawing(shortTail, plain)) << "a tail of 10 stays inside the bubble and is not drawn";

  const MarkDrawing tailed = painter_.Render(CalloutMark(0, 100));
  // A tail pointing down makes the picture grow downwards, which leaves the anchor where it was
  // without a tail.
  EXPECT_EQ(tailed.AnchorX, plain.AnchorX);
  EXPECT_EQ(tailed.AnchorY, plain.AnchorY);
  EXPECT_GE(tailed.Pixels.Height(), static_cast<int>(tailed.AnchorY + 100));
  const int cx = static_cast<int>(tailed.AnchorX), cy = static_cast<int>(tailed.AnchorY);
  const auto ink = testing::BoundsWhere(tailed.Pixels.Width(), tailed.Pixels.Height(),
                                        [&](int x, int y) { return MarkPixel(tailed, x, y)[3] > 0; });
  EXPECT_GE(ink.Bottom, cy + 100) << "the tail reaches its tip";
  // The outline may reach a little past the tip, but by no more than 3.
  EXPECT_LE(ink.Bottom, cy + 103);
  const MarkBgra tip = MarkPixel(tailed, cx, cy + 99);
  EXPECT_GT(tip[3], 0);
  EXPECT_GE(tip[2], 200) << "outline round the tip";
  // Both the white fill and the red outline are high in red, so it is the low green that proves
  // the outline.
  EXPECT_LT(tip[1], 128) << "outline round the tip";
  // The tail narrows towards its tip: 40 to the side, 10 above the end, nothing may be painted.
  EXPECT_EQ(MarkPixel(tailed, cx - 40, cy + 90)[3], 0);
  EXPECT_EQ(MarkPixel(tailed, cx, cy + 60), (MarkBgra{255, 255, 255, 255})) << "fill inside the tail";

  PhotoMark cloud = CalloutMark(0, 0);
  cloud.Shape = CalloutShape::Cloud;
  const MarkDrawing puffed = painter_.Render(cloud);
  EXPECT_GT(puffed.Pixels.Width(), plain.Pixels.Width()) << "puffs stand out of the bubble";
}

TEST_F(PhotoMarkPainterTest, MarksThatCannotBeDrawnSayWhy) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PhotoMark nanPoint = DrawnMark(PhotoMarkKind::Pen, {{0, 0}, {10, 10}}, 4);
  // The point list is shared and constant, so a new one replaces it. The NaN sits between finite
  // points, where a look at the two ends alone would miss it.
  nanPoint.Points = std::make_shared<const PhotoPoints>(PhotoPoints{{0, 0}, {nan, 5}, {10, 10}});
  PhotoMark nanTail = CalloutMark(0, 0);
  nanTail.TailY = nan;
  struct Case {
    const char* name;
    PhotoMark mark;
  };
  // Comparisons with NaN are false, so a plain "greater than the limit" check would let such marks
  // through. The last case spans 9,000, which is over the limit on its width alone.
  const Case cases[] = {
      {"tail 10,000 away", CalloutMark(10000, 0)},
      {"badge of NaN size", NumberMark(1, nan)},
      {"text of endless size", TextOf("a", std::numeric_limits<double>::infinity(), TextEffect::None)},
      {"pen of NaN thickness", DrawnMark(PhotoMarkKind::Pen, {{0, 0}, {10, 10}}, nan)},
      {"pen with a NaN point", nanPoint},
      {"callout of NaN tail", nanTail},
      {"rectangle wider than 8,192", DrawnMark(PhotoMarkKind::Rectangle, {{0, 0}, {9000, 10}}, 2)},
  };
  // The exception is caught by hand because its message is compared as well, and a mark that is
  // drawn after all is reported by name without ending the loop.
  for (const Case& c : cases) {
    try {
      painter_.Render(c.mark);
      ADD_FAILURE() << c.name << ": drawn";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), kMarkTooLargeMessage) << c.name;
    }
  }
  PhotoMark unknown = NumberMark(1, 24);
  // A value that names no kind, on a mark that could otherwise be drawn, so the kind itself must
  // cause the refusal.
  unknown.Kind = static_cast<PhotoMarkKind>(42);
  EXPECT_THROW(painter_.Render(unknown), std::invalid_argument);
}

TEST_F(PhotoMarkPainterTest, TextEffectsGrowThePictureAroundItsBox) {
  const MarkDrawing none = painter_.Render(TextOf("Ab", 50, TextEffect::None));
  const MarkDrawing shadow = painter_.Render(TextOf("Ab", 50, TextEffect::Shadow));
  const MarkDrawing outline = painter_.Render(TextOf("Ab", 50, TextEffect::Outline));
  // Effect width 3 at size 50: a shadow adds 7 after the box, an outline 4 on each side.
  EXPECT_EQ(shadow.Pixels.Width(), none.Pixels.Width() + 7);
  EXPECT_EQ(shadow.Pixels.Height(), none.Pixels.Height() + 7);
  EXPECT_EQ(outline.Pixels.Width(), none.Pixels.Width() + 8);
  EXPECT_EQ(outline.Pixels.Height(), none.Pixels.Height() + 8);
  // A shadow adds space only to the right and below, so the box keeps its corner at 0. An outline
  // adds 4 on the left and top too, which moves the anchor to 4.
  EXPECT_EQ(none.AnchorX, 0);
  EXPECT_EQ(shadow.AnchorY, 0);
  EXPECT_EQ(outline.AnchorX, 4);
  EXPECT_EQ(outline.AnchorY, 4);
  // Column 3 lies within the margin of 14 before the letters, so the pixel shows the box and no
  // ink.
  EXPECT_EQ(MarkPixel(none, 3, none.Pixels.Height() / 2), (MarkBgra{255, 0, 0, 255})) << "the box's fill";

  const MarkDrawing empty = painter_.Render(TextOf("", 40, TextEffect::None));
  // With size 40 this is 20 + 2 * 14 = 48, so an empty text still gets a box.
  EXPECT_GE(empty.Pixels.Width(), 48) << "half the size plus two margins of 14";
  PhotoMark spaced = TextOf("Ab   ", 50, TextEffect::None);
  EXPECT_GT(painter_.Render(spaced).Pixels.Width(), none.Pixels.Width()) << "the box counts trailing spaces";
}

TEST_F(PhotoMarkPainterTest, OutlineEffectRingsTheLettersInTheContrastingColour) {
  PhotoMark plain = TextOf("O", 60, TextEffect::None);
  // Without the box, the letters and their ring are all that can be painted.
  plain.NoFill = true;
  PhotoMark ringed = plain;
  ringed.Effect = TextEffect::Outline;
  // The near-black 26, 26, 26 must be absent without the effect, which proves that the ring brings
  // it in.
  EXPECT_TRUE(MarkPixelsOf(painter_.Render(plain), {26, 26, 26, 255}).Empty());
  const MarkDrawing drawing = painter_.Render(ringed);
  EXPECT_GT(MarkPixelsOf(drawing, {26, 26, 26, 255}).Count, 50);
  // White must survive as well: the ring may surround the letters but not cover them.
  EXPECT_GT(MarkPixelsOf(drawing, {255, 255, 255, 255}).Count, 50);
}

TEST_F(PhotoMarkPainterTest, DrawnMarksSitAroundTheirFirstPoint) {
  PhotoMark rectangle = DrawnMark(PhotoMarkKind::Rectangle, {{0, 0}, {60, 40}}, 4);
  rectangle.ShapeFill = kPainterYellow;
  const MarkDrawing box = painter_.Render(rectangle);
  // The span of 60 by 40 gets 4 on each side: 60 + 8 = 68 and 40 + 8 = 48. The first point
  // therefore lands on (4, 4).
  EXPECT_EQ(box.Pixels.Width(), 68);
  EXPECT_EQ(box.Pixels.Height(), 48);
  EXPECT_EQ(box.AnchorX, 4);
  EXPECT_EQ(box.AnchorY, 4);
  EXPECT_EQ(MarkPixel(box, 34, 24), (MarkBgra{0, 255, 255, 255})) << "fill";
  EXPECT_EQ(MarkPixel(box, 34, 4), (MarkBgra{255, 0, 0, 255})) << "edge";
  // The edge is 4 wide and centred on column 4, so it covers columns 2 to 5 and leaves column 1
  // clear.
  EXPECT_EQ(MarkPixel(box, 1, 24)[3], 0);

  // The arrow starts at (10, 20), yet the anchor is the margin of 16 alone: positions count from
  // the first point. The width is 100 + 2 * 16 = 132.
  const MarkDrawing arrow = painter_.Render(DrawnMark(PhotoMarkKind::Arrow, {{10, 20}, {110, 20}}, 4));
  EXPECT_EQ(arrow.AnchorX, 16);
  EXPECT_EQ(arrow.AnchorY, 16);
  EXPECT_EQ(arrow.Pixels.Width(), 132);
  EXPECT_EQ(MarkPixel(arrow, 16 + 90, 16 + 4)[3], 255) << "the head is wider than the shaft";
  // Halfway along there is just the shaft, 2 to either side of its axis, so 4 below it is clear.
  // Ten before the tip the same offset falls inside the head.
  EXPECT_EQ(MarkPixel(arrow, 16 + 50, 16 + 4)[3], 0);
}

TEST_F(PhotoMarkPainterTest, ArrowShorterThanAPixelIsStraight) {
  // The length is about 0.56, below one pixel, where a style has no room to show.
  PhotoMark straight = DrawnMark(PhotoMarkKind::Arrow, {{0, 0}, {0.5, 0.25}}, 6);
  const MarkDrawing expected = painter_.Render(straight);
  for (const ArrowStyle style : {ArrowStyle::DoubleHeaded, ArrowStyle::Curved, ArrowStyle::Tapered}) {
    PhotoMark mark = straight;
    mark.ArrowStyle = style;
    const MarkDrawing drawing = painter_.Render(mark);
    if (style == ArrowStyle::Curved) {
      // The size also counts the curve's control point.
      EXPECT_GE(drawing.Pixels.Width(), expected.Pixels.Width());
      // A curved arrow may thus get a larger picture than the straight one, which rules out
      // comparing the two byte by byte.
      continue;
    }
    EXPECT_TRUE(SameDrawing(drawing, expected)) << static_cast<int>(style);
  }
}

TEST_F(PhotoMarkPainterTest, SelfCrossingHighlighterIsNoDarkerWhereItCrosses) {
  const MarkDrawing stroke =
      painter_.Render(DrawnMark(PhotoMarkKind::Highlighter, {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, 10));
  // The pixel positions below include this margin of 7, so the test stops if it differs.
  ASSERT_EQ(stroke.AnchorX, 7);
  // The first and last legs cross at (50, 50), which is (57, 57) in the picture; (32, 32) lies on
  // the first leg alone. Painting the legs one over the other would raise the alpha there from 102
  // to about 163, so the stroke has to be laid down as a whole.
  const MarkBgra crossing = MarkPixel(stroke, 57, 57), single = MarkPixel(stroke, 32, 32);
  EXPECT_EQ(single, (MarkBgra{255, 0, 0, 102}));
  EXPECT_EQ(crossing, single);
}

TEST_F(PhotoMarkPainterTest, EachStoredFontDrawsItsMappedFamily) {
  struct Case {
    const char* stored;
    const char* family;
    // True where the mapping also makes the letters bold: the stored mark does not ask for it, yet
    // must match one that does.
    bool bold;
  };
  const Case cases[] = {
      {"Segoe UI", "DejaVu Sans", false},
      {"Arial", "Liberation Sans", false},
      {"Times New Roman", "Liberation Serif", false},
      {"Calibri", "Carlito", false},
      {"Consolas", "DejaVu Sans Mono", false},
      {"Georgia", "DejaVu Serif", false},
      {"Comic Sans MS", "Comic Neue", false},
      {"Impact", "DejaVu Sans Condensed", true},
  };
  // An unknown family shows what the painter draws when it finds no font, for comparison with the
  // mapped ones.
  PhotoMark fallback = TextOf("Hamburgefonts", 30, TextEffect::None);
  fallback.FontFamily = "No Such Family Anywhere";
  const MarkDrawing fallbackDrawing = painter_.Render(fallback);
  for (const Case& c : cases) {
    EXPECT_EQ(MarkFontFor(c.stored).Family, c.family);
    PhotoMark stored = fallback;
    stored.FontFamily = c.stored;
    PhotoMark mapped = fallback;
    mapped.FontFamily = c.family;
    mapped.Bold = c.bold;
    const MarkDrawing drawing = painter_.Render(stored);
    EXPECT_TRUE(SameDrawing(drawing, painter_.Render(mapped))) << c.stored;
    // If a font were missing, the stored and the mapped name could both fall back and still agree,
    // so the result must also differ from the fallback. DejaVu Sans is left out because it may be
    // the fallback's own look.
    if (std::string(c.family) != "DejaVu Sans") {
      EXPECT_FALSE(SameDrawing(drawing, fallbackDrawing)) << c.stored << " falls back: is its font installed?";
    }
  }
}

TEST_F(PhotoMarkPainterTest, EveryKindStyleAndEffectPaints) {
  std::vector<std::pair<std::string, PhotoMark>> marks = {{"number", NumberMark(7, 24)},
                                                          {"callout", CalloutMark(-80, 50)}};
  PhotoMark cloud = CalloutMark(60, 60);
  cloud.Shape = CalloutShape::Cloud;
  marks.emplace_back("cloud callout", cloud);
  for (const TextEffect effect : {TextEffect::None, TextEffect::Outline, TextEffect::Shadow}) {
    // The carriage return has to break the line. The flags below are spread over the effects, so
    // bold, italic, underlined, boxed and unboxed text all occur without a mark for every
    // combination.
    PhotoMark text = TextOf("Some text\rin two lines", 32, effect);
    text.Ink = kPainterRed;
    text.NoFill = effect != TextEffect::None;
    text.Bold = effect == TextEffect::Outline;
    text.Italic = effect == TextEffect::Shadow;
    text.Underline = effect == TextEffect::Shadow;
    marks.emplace_back(std::string(*EnumName(effect)) + " text", text);
  }
  marks.emplace_back("pen", DrawnMark(PhotoMarkKind::Pen, {{0, 0}, {40, 30}, {80, 0}, {120, 30}}, 5));
  marks.emplace_back("highlighter", DrawnMark(PhotoMarkKind::Highlighter, {{0, 0}, {60, 20}, {120, 0}}, 16));
  for (const ArrowStyle style :
       {ArrowStyle::Straight, ArrowStyle::DoubleHeaded, ArrowStyle::Curved, ArrowStyle::Tapered}) {
    PhotoMark arrow = DrawnMark(PhotoMarkKind::Arrow, {{0, 0}, {140, 40}}, 6);
    arrow.ArrowStyle = style;
    marks.emplace_back(std::string(*EnumName(style)) + " arrow", arrow);
  }
  for (const PhotoMarkKind kind : {PhotoMarkKind::Rectangle, PhotoMarkKind::Ellipse}) {
    PhotoMark hollow = DrawnMark(kind, {{0, 0}, {120, 70}}, 5);
    PhotoMark filled = hollow;
    filled.ShapeFill = kPainterYellow;
    marks.emplace_back(std::string(*EnumName(kind)), hollow);
    marks.emplace_back("filled " + std::string(*EnumName(kind)), filled);
  }

  // One sheet of them all on light grey (so that white outlines show), four to a row, saved when
  // PELMORANT_TEST_PICTURES names a folder.
  constexpr int kCell = 240;
  constexpr int kColumns = 4;
  // Rounds up so that a part-filled last row still gets space: 16 marks need (16 + 3) / 4 = 4
  // rows, 17 would need 5.
  const int rows = int(marks.size() + kColumns - 1) / kColumns;
  std::vector<std::uint8_t> sheet(std::size_t(kCell * kColumns) * std::size_t(kCell * rows) * 4, 200);
  // The fill gave alpha 200 too; every fourth byte is raised to 255 to make the sheet opaque.
  for (std::size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(marks[i].first);
    const MarkDrawing drawing = painter_.Render(marks[i].second);
    const testing::PixelBounds painted = testing::BoundsWhere(
        drawing.Pixels.Width(), drawing.Pixels.Height(), [&](int x, int y) { return MarkPixel(drawing, x, y)[3] > 0; });
    EXPECT_GT(painted.Count, 100);
    // Mark 5 goes to column 1, row 1, so its corner is at (250, 250), 10 inside its cell.
    const int left = int(i % kColumns) * kCell + 10, top = int(i / kColumns) * kCell + 10;
    // Cutting off at 220 keeps a large drawing out of its neighbours' cells and inside the sheet.
    for (int y = 0; y < std::min(drawing.Pixels.Height(), kCell - 20); ++y) {
      for (int x = 0; x < std::min(drawing.Pixels.Width(), kCell - 20); ++x) {
        const MarkBgra p = MarkPixel(drawing, x, y);
        std::uint8_t* out = &sheet[(std::size_t(top + y) * std::size_t(kCell * kColumns) + std::size_t(left + x)) * 4];
        // Blends a straight colour over the sheet. With 255 at alpha 102 on 200 this gives (26010
        // + 30600) / 255 = 222, and the result cannot exceed 255.
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((p[c] * p[3] + out[c] * (255 - p[3])) / 255);
      }
    }
  }
  // Without the variable the checks above still run and no file is written.
  if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
    testing::WritePng(std::filesystem::path(folder) / "photo-marks.png", kCell * kColumns, kCell * rows, sheet);
  }
}

TEST(StraightPixelsTest, DividesColoursByAlphaTruncated) {
  struct Case {
    MarkBgra premultiplied;
    MarkBgra straight;
  };
  // Each colour becomes colour * 255 / alpha, cut to a whole number: 64 at alpha 128 gives 127.5,
  // stored as 127. At alpha 100, 200 would give 510 and is capped at 255. Alpha 0 leaves the
  // colours as they are, which avoids dividing by zero.
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},           {{64, 0, 0, 128}, {127, 0, 0, 128}},
      {{10, 20, 30, 255}, {10, 20, 30, 255}}, {{200, 100, 1, 100}, {255, 255, 2, 100}},
      {{1, 1, 1, 0}, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    // Two pixels a row with a gap of four bytes after each row.
    std::vector<std::uint8_t> rows(12, 0);
    // The colour goes into the second pixel, so a wrong step between pixels would show.
    std::copy(c.premultiplied.begin(), c.premultiplied.end(), rows.begin() + 4);
    const PhotoPixels pixels = StraightPixels(rows, 2, 1, 12);
    // The row of 12 bytes shrinks to 2 * 4 = 8, as the gap is not carried over.
    ASSERT_EQ(pixels.Bgra()->size(), 8u);
    EXPECT_EQ((MarkBgra{(*pixels.Bgra())[4], (*pixels.Bgra())[5], (*pixels.Bgra())[6], (*pixels.Bgra())[7]}),
              c.straight);
  }
  // Two pixels need 8 bytes, and a buffer of 4 must be refused rather than read past its end.
  EXPECT_THROW(StraightPixels(std::vector<std::uint8_t>(4), 2, 1, 8), std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
