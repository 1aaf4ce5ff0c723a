/*
 * Turns one photo mark into a straight BGRA picture of its own plus an offset. Render picks a
 * drawing function by kind; that function measures the text or the points, derives the picture's
 * sides through MarkSide, then makes a canvas and paints from back to front. The offset says where
 * the mark's reference point lies in the picture: the centre of a number or callout, the box
 * corner of a text, the coordinate origin of a stroke. Sizes that are not finite or too large end
 * in an exception before the main canvas is made.
 */
#include "engine/photo/PhotoMarkPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/photo/MarkFonts.h"
#include "engine/photo/StraightPixels.h"
#include "model/core/EnumMembers.h"
#include "model/photo/ArrowGeometry.h"
#include "platform/canvas/Canvas2D.h"

namespace pelmorant {

namespace {

constexpr float kMarkPi = 3.14159265f;
constexpr const char* kMarkTooLarge =
    "The mark is too large to draw: make it smaller (a callout: move its tail nearer).";

// The side of a drawing: the smallest whole number not below v, at least 1. Checked before any
// picture is made, so that an oversized mark costs no surface.
int MarkSide(float v) {
  // The check comes before the cast because converting NaN or a huge float to int is undefined.
  // 8192 itself passes, 45.6 becomes 46, and zero or a negative value becomes 1.
  if (!std::isfinite(v) || v > 8192) throw std::logic_error(kMarkTooLarge);
  return std::max(1, static_cast<int>(std::ceil(v)));
}

// A size or coordinate of a mark in single precision; one that is not a number cannot be drawn.
float MarkFinite(double value) {
  // NaN has to be stopped here, as std::max and std::min can swallow it: std::max(2.0f, NaN)
  // yields 2, and the mark would be drawn with a wrong size.
  if (!std::isfinite(value)) throw std::logic_error(kMarkTooLarge);
  return static_cast<float>(value);
}

RgbaColor MarkRgba(const PhotoColor& color, float alpha = 1) {
  return {color.R / 255.0f, color.G / 255.0f, color.B / 255.0f, alpha};
}

// The canvas's picture in straight BGRA.
PhotoPixels MarkStraightPixels(Canvas2D& canvas) {
  return StraightPixels(canvas.Pixels(), canvas.Width(), canvas.Height(), canvas.Stride());
}

// A text of a mark laid out with the painter's fonts, and its metrics.
struct MarkText {
  // The declaration order matters: members are initialised in it, and Layout is built from Format,
  // Metrics from Layout.
  TextFormat Format;
  CanvasTextLayout Layout;
  CanvasTextMetrics Metrics;

  MarkText(CanvasFonts& fonts, const std::string& text, std::string_view storedFamily, float size,
           CanvasTextStyle style)
      : MarkText(fonts, text, MarkFontFor(storedFamily), size, std::move(style)) {}

 private:
  MarkText(CanvasFonts& fonts, const std::string& text, const MarkFont& font, float size, CanvasTextStyle style)
      : Format(font.Family, size),
        Layout(fonts, text, Format, WithWeight(std::move(style), font.AlwaysBold)),
        Metrics(Layout.Metrics()) {}

  static CanvasTextStyle WithWeight(CanvasTextStyle style, bool bold) {
    // A heavier weight is kept: 400 becomes 700, while 900 stays 900.
    if (bold) style.Weight = std::max(style.Weight, 700);
    return style;
  }
};

// The text is centred within wrapWidth, so callers place the layout's left edge half that width
// left of the wanted centre: 2048 for 4096, 8 * s for 16 * s.
CanvasTextStyle MarkCentredStyle(int weight, float wrapWidth) {
  CanvasTextStyle style;
  style.Weight = weight;
  style.Align = CanvasTextAlign::Centre;
  style.WrapWidth = wrapWidth;
  return style;
}

MarkDrawing DrawNumberMark(const std::shared_ptr<CanvasFonts>& fonts, const PhotoMark& mark) {
  const float s = MarkFinite(mark.FontSize);
  const MarkText text(*fonts, std::to_string(mark.Number), "Segoe UI", s, MarkCentredStyle(700, 4096));
  const float ringWidth = std::max(2.0f, 0.14f * s);
  // The circle grows with the text but has a floor. At s = 20 a text 11 wide gives 14.5, so the
  // floor of 19 wins; one 24 wide gives 21. With the floor, the ring is 2.8 wide and the side is 2
  // * 21.8 + 2 = 45.6, rounded up to 46.
  const float radius = std::max(0.5f * static_cast<float>(text.Metrics.Width) + 0.45f * s, 0.95f * s);
  const int side = MarkSide((ringWidth + radius) * 2 + 2);
  const float c = static_cast<float>(side) / 2;
  Canvas2D canvas(side, side, fonts);
  const CanvasEllipse circle{c, c, radius, radius};
  canvas.Fill(circle, MarkRgba(mark.Fill));
  canvas.Stroke(circle, {ringWidth, CanvasLineCap::Flat, CanvasLineJoin::Miter, 10}, MarkRgba(mark.Outline));
  // Subtracting Metrics.Top removes the gap the layout leaves above the text, so the text box
  // itself is centred on c.
  canvas.DrawTextLayout(text.Layout, c - 2048,
                        c - static_cast<float>(text.Metrics.Height) / 2 - static_cast<float>(text.Metrics.Top),
                        MarkRgba(mark.Ink));
  return {MarkStraightPixels(canvas), c, c};
}

// A callout's bubble body around its centre, grown by g: one rounded rectangle, plus the puffs
// of a cloud.
std::vector<CanvasShape> MarkBubbleBody(const PhotoMark& mark, float cx, float cy, float w, float h, float s,
                                        float puff, float g) {
  const float left = cx - w / 2, top = cy - h / 2;
  // The plain bubble's corner radius grows with g, which keeps the outline equally wide round the
  // corners. A cloud's corners lie under its puffs, so they need no such growth.
  const float corner = mark.Shape == CalloutShape::Cloud ? puff : std::min(h / 2, 0.8f * s) + g;
  std::vector<CanvasShape> shapes{CanvasRoundedRectangle{left - g, top - g, left + w + g, top + h + g, corner}};
  if (mark.Shape != CalloutShape::Cloud) return shapes;
  // Neighbouring puffs are at most 1.3 radii apart, less than a diameter, so they overlap without
  // gaps. With w = 100 and puff = 20 the step is 26, giving 4 gaps of 25 and 5 puffs along the
  // top.
  const float step = 1.3f * puff;
  const int across = std::max(1, static_cast<int>(std::ceil(w / step)));
  const int down = std::max(1, static_cast<int>(std::ceil(h / step)));
  const auto circle = [&](float x, float y) { shapes.push_back(CanvasEllipse{x, y, puff + g, puff + g}); };
  for (int i = 0; i <= across; ++i) {
    const float x = left + static_cast<float>(i) * w / static_cast<float>(across);
    circle(x, top);
    circle(x, top + h);
  }
  // Starts at 1 and stops before `down`, because the loop above has already placed the corner
  // puffs.
  for (int j = 1; j < down; ++j) {
    const float y = top + static_cast<float>(j) * h / static_cast<float>(down);
    circle(left, y);
    circle(left + w, y);
  }
  return shapes;
}

MarkDrawing DrawCalloutMark(const std::shared_ptr<CanvasFonts>& fonts, const PhotoMark& mark) {
  const float s = MarkFinite(mark.FontSize);
  const MarkText text(*fonts, mark.Text, "Segoe UI", s, MarkCentredStyle(600, 16 * s));
  const float ow = std::max(1.5f, 0.08f * s);
  // The floor of 2 * s keeps a bubble visible when its text is empty or very narrow.
  const float w = std::max(static_cast<float>(text.Metrics.Width) + 1.2f * s, 2 * s);
  const float h = static_cast<float>(text.Metrics.Height) + 1.2f * s;
  const float puff = mark.Shape == CalloutShape::Cloud ? std::max(0.18f * std::min(w, h), 0.4f * s) : 0;
  const float tx = MarkFinite(mark.TailX), ty = MarkFinite(mark.TailY);
  // All these extents are relative to the bubble's centre. With hx = 100, tx = 300 and a margin of
  // 6, left is -106, the width is 300 + 6 + 106 = 412, and the centre lands at cx = 106.
  const float hx = w / 2 + puff, hy = h / 2 + puff, margin = 2 * ow + 2;
  const float left = std::min(-hx, tx) - margin, top = std::min(-hy, ty) - margin;
  const int width = MarkSide(std::max(tx, hx) + margin - left);
  const int height = MarkSide(std::max(ty, hy) + margin - top);
  const float cx = -left, cy = -top;
  const float tail = std::sqrt(tx * tx + ty * ty);
  // A shorter tail would end inside the bubble and is left out. The strict comparison also
  // excludes a length of 0, by which the next block divides.
  const bool hasTail = tail > std::min(w, h) / 2;
  Canvas2D canvas(width, height, fonts);
  CanvasPolyline triangle;
  if (hasTail) {
    const float b = 0.22f * std::min(w, h);
    // The tail's direction turned by a right angle and scaled to length b, half the width of the
    // tail's base. For a tail of (0, 100) and b = 10 this is (-10, 0), so the base is 20 wide,
    // centred in the bubble.
    const float px = -ty * b / tail, py = tx * b / tail;
    triangle = {{{cx + px, cy + py}, {cx + tx, cy + ty}, {cx - px, cy - py}}, true};
    // Outline colour goes down first for tail and body, and the fills follow on top. Finishing one
    // part before the other would leave an outline across the joint. Half of the 2 * ow stroke
    // falls outside the triangle, matching the body grown by ow.
    canvas.Stroke(triangle, {2 * ow, CanvasLineCap::Flat, CanvasLineJoin::Round, 10}, MarkRgba(mark.Outline));
    canvas.Fill(triangle, MarkRgba(mark.Outline));
  }
  for (const CanvasShape& shape : MarkBubbleBody(mark, cx, cy, w, h, s, puff, ow))
    canvas.Fill(shape, MarkRgba(mark.Outline));
  if (hasTail) canvas.Fill(triangle, MarkRgba(mark.Fill));
  for (const CanvasShape& shape : MarkBubbleBody(mark, cx, cy, w, h, s, puff, 0))
    canvas.Fill(shape, MarkRgba(mark.Fill));
  canvas.DrawTextLayout(text.Layout, cx - 8 * s,
                        cy - static_cast<float>(text.Metrics.Height) / 2 - static_cast<float>(text.Metrics.Top),
                        MarkRgba(mark.Ink));
  return {MarkStraightPixels(canvas), cx, cy};
}

CanvasTextAlign MarkTextAlign(TextAlign align) {
  switch (align) {
    case TextAlign::Centre:
      return CanvasTextAlign::Centre;
    case TextAlign::Right:
      return CanvasTextAlign::Trailing;
    // Left shares the final return with any value outside the enumeration.
    case TextAlign::Left:
      break;
  }
  return CanvasTextAlign::Leading;
}

MarkDrawing DrawTextMark(const std::shared_ptr<CanvasFonts>& fonts, const PhotoMark& mark) {
  const float s = MarkFinite(mark.FontSize);
  CanvasTextStyle style{mark.Bold ? 700 : 400, mark.Italic, mark.Underline, MarkTextAlign(mark.Align), 40 * s};
  const MarkText text(*fonts, mark.Text, mark.FontFamily, s, style);
  const float pad = mark.NoFill ? std::max(2.0f, 0.1f * s) : 0.35f * s;
  const float ew = std::max(1.0f, 0.06f * s);
  // Room for the effect beside the box. The outline reaches ew to all sides; the shadow's copies
  // are shifted by 0 to 2 * ew right and down, so it needs space just there.
  const float before = mark.Effect == TextEffect::Outline ? ew + 1 : 0;
  const float after = mark.Effect == TextEffect::Outline ? ew + 1 : mark.Effect == TextEffect::Shadow ? 2 * ew + 1 : 0;
  // Trailing spaces count, so the box keeps up with typing. Empty text still gets half a font
  // size, and italics get extra room for their slant.
  const float boxWidth = std::max(static_cast<float>(text.Metrics.WidthWithTrailingSpace), 0.5f * s) + 2 * pad +
                         (mark.Italic ? 0.3f * s : 0);
  const float boxHeight = static_cast<float>(text.Metrics.Height) + 2 * pad;
  const int width = MarkSide(before + boxWidth + after);
  const int height = MarkSide(before + boxHeight + after);
  const float x = before + pad - static_cast<float>(text.Metrics.Left);
  const float y = before + pad - static_cast<float>(text.Metrics.Top);
  Canvas2D canvas(width, height, fonts);
  if (!mark.NoFill) {
    canvas.Fill(CanvasRoundedRectangle{before, before, before + boxWidth, before + boxHeight, 0.25f * s},
                MarkRgba(mark.Fill));
  }
  if (mark.Effect == TextEffect::Outline) {
    // The letters in the contrasting colour drawn at offsets round two rings, as one drawing.
    Canvas2D ring(width, height, fonts);
    ring.DrawTextLayout(text.Layout, x, y, {1, 1, 1, 1});
    // Copies sit about 4 pixels apart on the outer ring, within 12 to 32 steps: ew = 10 gives
    // 15.7, so 16, while ew = 6 gives 9.4 and is raised to 12. The inner ring at ew / 2 fills the
    // space between letter and outer ring.
    const int steps = std::clamp(static_cast<int>(std::ceil(ew * 2 * kMarkPi / 4)), 12, 32);
    std::vector<CanvasPoint> offsets;
    for (const float r : {ew, ew / 2}) {
      for (int k = 0; k < steps; ++k) {
        const float angle = 2 * kMarkPi * static_cast<float>(k) / static_cast<float>(steps);
        offsets.push_back({r * std::cos(angle), r * std::sin(angle)});
      }
    }
    canvas.DrawCanvasCopies(ring, offsets, MarkRgba(mark.Ink.Contrasting()));
  } else if (mark.Effect == TextEffect::Shadow) {
    // Thirteen faint copies around the offset that together reach an opacity of 0.7.
    const RgbaColor shadow{26 / 255.0f, 26 / 255.0f, 26 / 255.0f, 1 - std::pow(0.3f, 1.0f / 13)};
    // Each copy lets about 0.912 of the ground through, the thirteenth root of 0.3, so thirteen on
    // top of each other leave 0.3 of it.
    for (int i = -2; i <= 2; ++i) {
      for (int j = -2; j <= 2; ++j) {
        // Keeps the offsets within a disc of radius 2 steps: 5 in the middle row, 3 in each row
        // beside it and 1 in each outer row, 13 in all. The alpha above depends on this count.
        if (i * i + j * j > 4) continue;
        canvas.DrawTextLayout(text.Layout, x + ew + static_cast<float>(j) * ew / 2,
                              y + ew + static_cast<float>(i) * ew / 2, shadow);
      }
    }
  }
  canvas.DrawTextLayout(text.Layout, x, y, MarkRgba(mark.Ink));
  return {MarkStraightPixels(canvas), before, before};
}

CanvasPoint MarkPoint(PhotoPoint point) { return {point.X, point.Y}; }

// Fills the arrow head with its tip at p pointing along d, of length l.
void DrawArrowHead(Canvas2D& canvas, PhotoPoint p, PhotoPoint d, float l, const RgbaColor& ink) {
  // The middle of the head's base. For a tip at (100, 50), d = (1, 0) and l = 20 it is (80, 50),
  // and the base corners are (80, 61) and (80, 39). d must have length 1 for l to be the true
  // length.
  const float bx = static_cast<float>(p.X - d.X * l), by = static_cast<float>(p.Y - d.Y * l);
  const float dx = static_cast<float>(d.X), dy = static_cast<float>(d.Y);
  canvas.Fill(
      CanvasPolyline{
          {MarkPoint(p), {bx - dy * 0.55f * l, by + dx * 0.55f * l}, {bx + dy * 0.55f * l, by - dx * 0.55f * l}}, true},
      ink);
}

MarkDrawing DrawStrokeMark(const std::shared_ptr<CanvasFonts>& fonts, const PhotoMark& mark) {
  const PhotoPoints& points = *mark.Points;
  // front() and back() below need an element, so an empty list is refused first.
  if (points.empty()) throw std::invalid_argument("A drawn mark needs at least one point.");
  const float t = MarkFinite(mark.Thickness);
  const bool arrow = mark.Kind == PhotoMarkKind::Arrow;
  const float headLength = std::max(12.0f, 3 * t);
  // Half the line's thickness lies outside the points, and an arrow head can stick out sideways.
  // At t = 6 an arrow gets 3 + 18 + 2 = 23, the other kinds 5.
  const float margin = t / 2 + (arrow ? headLength : 0) + 2;
  const bool curved = arrow && mark.ArrowStyle == ArrowStyle::Curved;
  const PhotoPoint control = ArrowGeometry::CurveControl(points.front(), points.back());
  float minX = MarkFinite(points.front().X), maxX = minX;
  float minY = MarkFinite(points.front().Y), maxY = minY;
  const auto extend = [&](PhotoPoint p) {
    const float x = MarkFinite(p.X), y = MarkFinite(p.Y);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (const PhotoPoint& p : points) extend(p);
  // The bend can leave the box of the two end points, so the control point widens the bounds.
  if (curved) extend(control);
  const int width = MarkSide(maxX - minX + 2 * margin);
  const int height = MarkSide(maxY - minY + 2 * margin);
  // Shifts mark coordinates into the picture: with minX = -30 and a margin of 5, ax is 35 and the
  // leftmost point lands at x = 5.
  const float ax = margin - minX, ay = margin - minY;
  const auto mapped = [&](PhotoPoint p) { return PhotoPoint{p.X + ax, p.Y + ay}; };
  const RgbaColor ink = MarkRgba(mark.Ink, mark.Kind == PhotoMarkKind::Highlighter ? 0.4f : 1);
  const CanvasStroke stroke{t, CanvasLineCap::Round, CanvasLineJoin::Round, 10};
  Canvas2D canvas(width, height, fonts);
  const PhotoPoint start = mapped(points.front()), end = mapped(points.back());
  switch (mark.Kind) {
    case PhotoMarkKind::Pen:
    case PhotoMarkKind::Highlighter: {
      // One path, so that a stroke crossing itself is not darker where it overlaps.
      CanvasPolyline line;
      line.Points.reserve(points.size() + 1);
      for (const PhotoPoint& p : points) line.Points.push_back(MarkPoint(mapped(p)));
      // A single point is doubled into a segment of no length, which the round caps can show as a
      // dot.
      if (points.size() == 1) line.Points.push_back(line.Points.front());
      canvas.Stroke(line, stroke, ink);
      break;
    }
    case PhotoMarkKind::Rectangle:
    case PhotoMarkKind::Ellipse: {
      // The two points may be opposite corners in either order, so the edges are sorted here and
      // the radii taken as absolute values.
      const CanvasShape shape =
          mark.Kind == PhotoMarkKind::Rectangle
              ? CanvasShape{CanvasRoundedRectangle{std::min(start.X, end.X), std::min(start.Y, end.Y),
                                                   std::max(start.X, end.X), std::max(start.Y, end.Y), 0}}
              : CanvasShape{CanvasEllipse{(start.X + end.X) / 2, (start.Y + end.Y) / 2, std::abs(end.X - start.X) / 2,
                                          std::abs(end.Y - start.Y) / 2}};
      // Filled before the stroke, so that the inner half of the outline stays visible.
      if (mark.ShapeFill) canvas.Fill(shape, MarkRgba(*mark.ShapeFill));
      canvas.Stroke(shape, stroke, ink);
      break;
    }
    // Render sends five kinds here, and the four others have their cases above, so this branch
    // draws arrows.
    default: {
      const float length = static_cast<float>(std::hypot(end.X - start.X, end.Y - start.Y));
      // Below one pixel the points give no useful direction for a bend or a second head, so a
      // plain arrow is drawn.
      const ArrowStyle style = length < 1 ? ArrowStyle::Straight : mark.ArrowStyle;
      const PhotoPoint d = ArrowGeometry::EndDirection(points.front(), points.back(), style == ArrowStyle::Curved);
      const bool halved = style == ArrowStyle::DoubleHeaded || style == ArrowStyle::Curved;
      // A head never exceeds the space it has. At length 20 and t = 2 a straight arrow keeps its
      // head of 12, while a double-headed one gets 10 at each end.
      const float head = std::min(headLength, halved ? length / 2 : length);
      // The shaft ends inside the head, so its round cap does not show beyond the tip. A head of
      // 12 stops it 9.6 before the tip, 2.4 past the head's base.
      const PhotoPoint shaftEnd{end.X - d.X * 0.8f * head, end.Y - d.Y * 0.8f * head};
      if (style == ArrowStyle::DoubleHeaded) {
        canvas.Stroke(
            CanvasPolyline{{{start.X + d.X * 0.8f * head, start.Y + d.Y * 0.8f * head}, MarkPoint(shaftEnd)}, false},
            stroke, ink);
        DrawArrowHead(canvas, start, {-d.X, -d.Y}, head, ink);
      } else if (style == ArrowStyle::Curved) {
        const PhotoPoint c = mapped(control);
        CanvasPolyline curve;
        for (int k = 0; k <= 32; ++k)
          curve.Points.push_back(MarkPoint(ArrowGeometry::CurveAt(start, c, shaftEnd, k / 32.0)));
        canvas.Stroke(curve, stroke, ink);
      } else if (style == ArrowStyle::Tapered) {
        CanvasPolyline taper{{}, true};
        // These points form an outline around the shaft, hence the closed polyline and a fill in
        // place of a stroke.
        for (const PhotoPoint& p : ArrowGeometry::Taper(start, shaftEnd, std::max(1.0f, t / 5), t)) {
          taper.Points.push_back(MarkPoint(p));
        }
        canvas.Fill(taper, ink);
      } else {
        canvas.Stroke(CanvasPolyline{{MarkPoint(start), MarkPoint(shaftEnd)}, false}, stroke, ink);
      }
      DrawArrowHead(canvas, end, d, head, ink);
      break;
    }
  }
  return {MarkStraightPixels(canvas), ax, ay};
}

}  // namespace

// One font object serves all drawings of this painter; the canvases receive it as a shared
// pointer.
PhotoMarkPainter::PhotoMarkPainter() : fonts_(std::make_shared<CanvasFonts>()) {}

PhotoMarkPainter::~PhotoMarkPainter() = default;

MarkDrawing PhotoMarkPainter::Render(const PhotoMark& mark) {
  switch (mark.Kind) {
    case PhotoMarkKind::Number:
      return DrawNumberMark(fonts_, mark);
    case PhotoMarkKind::Callout:
      return DrawCalloutMark(fonts_, mark);
    case PhotoMarkKind::Text:
      return DrawTextMark(fonts_, mark);
    case PhotoMarkKind::Pen:
    case PhotoMarkKind::Highlighter:
    case PhotoMarkKind::Arrow:
    case PhotoMarkKind::Rectangle:
    case PhotoMarkKind::Ellipse:
      return DrawStrokeMark(fonts_, mark);
  }
  // Reached for a kind without a case above; when it has no name either, the message shows its
  // number.
  const auto name = EnumName(mark.Kind);
  throw std::invalid_argument("No drawing for a " +
                              (name ? std::string(*name) : std::to_string(static_cast<int>(mark.Kind))) + " mark.");
}

}  // namespace pelmorant
