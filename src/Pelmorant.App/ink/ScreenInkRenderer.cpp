/*
 * Paints one frame of ink into a pixel buffer. Render takes a canvas over the whole picture or
 * over the damaged part, clears it, draws the model or the backdrop, adds the dim and outline
 * while choosing, and cuts the holes last. Later drawing covers earlier drawing, so the order of
 * the calls is the stacking order. Canvases, text formats and the layer of finished strokes live
 * on between frames, and each is checked against the current size or content before it is used
 * again. Drawing also writes back: the measured size of each of the user's texts goes into the
 * model.
 */
#include "Pelmorant.App/ink/ScreenInkRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/canvas/FontFamilies.h"

namespace pelmorant {
namespace {

constexpr std::uint32_t kBoardBorder = 0xFFD0D4DC;
constexpr std::uint32_t kLabelBackground = 0xFF202020;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// Splits 0xAARRGGBB into parts from 0 to 1 and multiplies the colour's own alpha by the given one:
// 0xFF202020 at 0.85 gives 32/255, about 0.125, for each channel and 0.85 for alpha.
RgbaColor ColorOf(std::uint32_t argb, double alpha = 1) {
  return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
          float(double(argb >> 24) / 255.0 * alpha)};
}

CanvasStroke RoundStroke(double width) {
  return {width, CanvasLineCap::Round, CanvasLineJoin::Round, 10};
}

// A path of the pen: a dot for one point, else a round-capped line through the points.
template <typename Points>
void DrawPath(Canvas2D& canvas, const Points& points, std::uint32_t argb, double alpha, double width,
              InkPoint (*place)(InkPoint, const InkRect&), const InkRect& area) {
  const RgbaColor color = ColorOf(argb, alpha);
  // A line through one point has no length, so a click is filled as a circle whose diameter is the
  // pen's width.
  if (points.size() == 1) {
    const InkPoint p = place(points.front(), area);
    canvas.Fill(CanvasEllipse{p.X, p.Y, width * 0.5, width * 0.5}, color);
    return;
  }
  CanvasPolyline line;
  line.Points.reserve(points.size());
  for (const InkPoint& point : points) {
    const InkPoint p = place(point, area);
    line.Points.push_back({p.X, p.Y});
  }
  canvas.Stroke(line, RoundStroke(width), color);
}

// The two ways DrawPath can place a point: the user's strokes are already in window pixels, while
// a guest's points must be mapped onto the guest area.
InkPoint AsIs(InkPoint point, const InkRect&) { return point; }
InkPoint OnSurface(InkPoint point, const InkRect& area) { return ScreenInk::ToSurface(point, area); }

// Rounds the rectangle outwards to whole pixels before cutting it to the area: X 10.4 with width 5
// covers 10 up to 16. Gives nothing when no pixel is left, so the caller never clears an empty or
// negative size.
std::optional<CanvasArea> Overlap(const InkRect& rect, const CanvasArea& area) {
  const int x0 = std::max(area.X, int(std::floor(rect.X))), y0 = std::max(area.Y, int(std::floor(rect.Y)));
  const int x1 = std::min(area.X + area.Width, int(std::ceil(rect.X + rect.Width)));
  const int y1 = std::min(area.Y + area.Height, int(std::ceil(rect.Y + rect.Height)));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return CanvasArea{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

ScreenInkRenderer::ScreenInkRenderer() : fonts_(std::make_shared<CanvasFonts>()) {}

// The whole-picture canvas is kept as long as the buffer's address and size stay the same; the
// damaged one is made anew for each call. The reference is good only until the next call that
// replaces that canvas.
Canvas2D& ScreenInkRenderer::CanvasFor(std::span<std::uint8_t> pixels, int width, int height,
                                       const std::optional<CanvasArea>& damage) {
  if (damage) {
    // A canvas over the damaged part alone, drawing in the picture's coordinates: the same
    // pixels as a whole frame there (a clip would let cairo take another path).
    const std::size_t start = (std::size_t(damage->Y) * width + damage->X) * 4;
    // The row stride stays that of the whole picture, so each row of the part lands under the
    // right one. In a 1920 wide picture, damage at X 0, Y 100 starts at byte 100 * 1920 * 4 =
    // 768000.
    damaged_ = std::make_unique<Canvas2D>(pixels.subspan(start), damage->Width, damage->Height, width * 4, fonts_);
    damaged_->MoveOrigin(-damage->X, -damage->Y);
    return *damaged_;
  }
  if (!canvas_ || canvasPixels_ != pixels.data() || canvas_->Width() != width || canvas_->Height() != height) {
    canvas_ = std::make_unique<Canvas2D>(pixels, width, height, width * 4, fonts_);
    canvasPixels_ = pixels.data();
  }
  return *canvas_;
}

// Formats are made once for each exact size and never removed. The map owns them through pointers,
// so a returned reference stays good when others are added.
const TextFormat& ScreenInkRenderer::Format(float size) {
  auto& format = formats_[size];
  if (!format) format = std::make_unique<TextFormat>(kUiFontFamily, size);
  return *format;
}

// The stroke must have at least one point. With the last two points at Y 100 and 110 and a width
// of 4, reach is 4 and the area is rows 96 up to 114, 18 in all. A segment wholly outside the
// picture gives height 0, and Render then returns at once.
CanvasArea ScreenInkRenderer::LastSegmentArea(const InkStroke& stroke, int width, int height) {
  const auto& points = stroke.Points();
  const InkPoint a = points.back(), b = points.size() > 1 ? points[points.size() - 2] : a;
  const double reach = stroke.Width() * 0.5 + 2;
  const int y0 = std::max(0, int(std::floor(std::min(a.Y, b.Y) - reach)));
  const int y1 = std::min(height, int(std::ceil(std::max(a.Y, b.Y) + reach)));
  // Whole rows: cairo's coverage of a pixel depends on every edge that crosses its row.
  return {0, y0, width, std::max(0, y1 - y0)};
}

void ScreenInkRenderer::Render(ScreenInk& ink, const ScreenInkScene& scene, std::span<std::uint8_t> pixels, int width,
                               int height, std::optional<CanvasArea> damage) {
  const CanvasArea area = damage.value_or(CanvasArea{0, 0, width, height});
  if (area.Width <= 0 || area.Height <= 0) return;
  Canvas2D& canvas = CanvasFor(pixels, width, height, damage);
  // Clear works in the canvas's own pixels.
  const auto local = [&](const CanvasArea& a) { return CanvasArea{a.X - area.X, a.Y - area.Y, a.Width, a.Height}; };
  // Black at 1/255 is invisible but shows where the window catches the mouse.
  canvas.Clear(ink.CatchesMouse() ? RgbaColor{0, 0, 0, 1.0f / 255} : RgbaColor{}, local(area));

  // Without a backdrop the model is drawn even while choosing, and the dim goes over it.
  if (ink.Choosing && scene.Backdrop) {
    canvas.DrawCanvas(*scene.Backdrop, 0, 0);
  } else {
    DrawModel(canvas, ink, scene, width, height);
  }
  if (ink.Choosing) DrawChoosing(canvas, ink, scene, area, width, height);
  // Cut last, because anything drawn afterwards would fill the holes again. They lose even the
  // 1/255 black, which is what lets the mouse through.
  for (const InkRect& hole : scene.Holes) {
    if (const auto cut = Overlap(hole, area)) canvas.Clear(RgbaColor{}, local(*cut));
  }
}

void ScreenInkRenderer::DrawModel(Canvas2D& canvas, ScreenInk& ink, const ScreenInkScene& scene, int width,
                                  int height) {
  const double s = scene.Scale;
  if (ink.Board) {
    const InkRect& b = *ink.Board;
    const double r = 14 * s;
    // The board's shadow is four growing shapes at 5% black, moved down by 4 * s. Where all four
    // overlap they add up to about 1 - 0.95^4 = 19%, fading outwards in steps. The radius grows
    // with the spread so that the corners stay concentric.
    for (int i = 1; i <= 4; ++i) {
      const double spread = 3 * i * s;
      canvas.Fill(CanvasRoundedRectangle{b.X - spread, b.Y - spread + 4 * s, b.X + b.Width + spread,
                                         b.Y + b.Height + spread + 4 * s, spread + r},
                  ColorOf(kBlack, 0.05));
    }
    const CanvasRoundedRectangle board{b.X, b.Y, b.X + b.Width, b.Y + b.Height, r};
    canvas.Fill(board, ColorOf(kWhite));
    canvas.Stroke(board, {s}, ColorOf(kBoardBorder));
    // Keeps strokes and texts inside the board. The clip must be reset before the guests' marks,
    // waves and notes, which may lie anywhere on the window.
    canvas.ClipTo({b.X, b.Y, b.Width, b.Height});
  }
  DrawStrokes(canvas, ink, scene.Now, width, height);
  // Reset for each frame, since DrawText sets it only for the text being written.
  caretText_ = "none";
  for (const auto& text : ink.Texts) DrawText(canvas, *text, text == ink.CurrentText, s, width);
  if (ink.Board) canvas.ResetClip();

  DrawGuests(canvas, ink, scene, width, height);
  for (const auto& wave : ink.Waves) {
    for (const WaveRing& ring : ScreenInk::Rings(*wave, scene.Now, float(s * 46))) {
      canvas.Stroke(CanvasEllipse{wave->Center.X, wave->Center.Y, ring.Radius, ring.Radius}, {s * 4},
                    ColorOf(ScreenInk::Argb(wave->Color), ring.Alpha));
    }
  }
  for (const InkNote& note : ink.Notes) DrawNote(canvas, note, ScreenInk::Alpha(note, scene.Now), s, width);
  if (ink.ShowsGuests) {
    for (const GuestPointer& pointer : *ink.GuestPointers)
      DrawGuestPointer(canvas, pointer, ink.GuestArea, s, width);
  }
}

// Dims the whole window first, then restores the chosen part and outlines it. Before a selection
// exists, everything stays dimmed.
void ScreenInkRenderer::DrawChoosing(Canvas2D& canvas, const ScreenInk& ink, const ScreenInkScene& scene,
                                     const CanvasArea& area, int width, int height) {
  canvas.Fill(CanvasRoundedRectangle{0, 0, double(width), double(height), 0}, ColorOf(kBlack, 0.35));
  const std::optional<InkRect> selection = ink.Selection();
  if (!selection) return;
  const InkRect& r = *selection;
  canvas.ClipTo({r.X, r.Y, r.Width, r.Height});
  // The chosen part shows undimmed: the screen itself through a nearly invisible black that
  // still catches the mouse, or the picture of it without a compositor.
  if (scene.Backdrop) {
    canvas.DrawCanvas(*scene.Backdrop, 0, 0);
  } else {
    // Rounded outwards so that pixels the part only touches are covered: an edge pair of 10.5 and
    // 20.2 becomes 10 and 21. The canvas's own corner is then taken off, because Clear does not
    // count from the picture's origin.
    const int x0 = int(std::floor(r.X)), y0 = int(std::floor(r.Y));
    canvas.Clear(RgbaColor{0, 0, 0, 1.0f / 255},
                 {x0 - area.X, y0 - area.Y, int(std::ceil(r.X + r.Width)) - x0, int(std::ceil(r.Y + r.Height)) - y0});
  }
  canvas.ResetClip();
  // Inside the part, on whole pixels.
  const double line = std::max(1.0, scene.Scale), in = line * 0.5;
  // A stroke is centred on its path, so moving the path in by half a line keeps the outline within
  // the part: at scale 2 the line is 2 wide and its path 1 inside.
  canvas.Stroke(CanvasRoundedRectangle{r.X + in, r.Y + in, r.X + r.Width - in, r.Y + r.Height - in, 0}, {line},
                ColorOf(kWhite));
}

// Draws finished strokes from the kept layer and the others directly. A stroke cannot be taken out
// of the layer's pixels, so when one it holds is erased, starts to fade or changes place, the
// layer is cleared and drawn again.
void ScreenInkRenderer::DrawStrokes(Canvas2D& canvas, const ScreenInk& ink, std::int64_t now, int width, int height) {
  // The leading strokes that will never change again.
  std::size_t steady = 0;
  while (steady < ink.Strokes.size() && ink.Strokes[steady]->EndedAt() && !ink.Strokes[steady]->Fading()) ++steady;
  // The layer still fits when the strokes it holds are the very same objects at the head of the
  // list. The size test must come before std::equal, which would otherwise read past the end of a
  // list that became shorter.
  const bool stillPrefix = layer_ && layer_->Width() == width && layer_->Height() == height &&
                           layered_.size() <= steady &&
                           std::equal(layered_.begin(), layered_.end(), ink.Strokes.begin());
  if (!stillPrefix) {
    layered_.clear();
    if (!layer_ || layer_->Width() != width || layer_->Height() != height) {
      layer_ = std::make_unique<Canvas2D>(width, height, fonts_);
    } else {
      layer_->Clear(RgbaColor{});
    }
  }
  // Only the new ones are added: with 3 strokes in the layer and 5 steady, just indexes 3 and 4
  // are drawn.
  for (std::size_t i = layered_.size(); i < steady; ++i) {
    const InkStroke& stroke = *ink.Strokes[i];
    DrawPath(*layer_, stroke.Points(), ScreenInk::Argb(stroke.Color()), 1, stroke.Width(), AsIs, {});
    layered_.push_back(ink.Strokes[i]);
  }
  if (!layered_.empty()) canvas.DrawCanvas(*layer_, 0, 0);
  // This includes ended strokes that come after an unfinished or fading one. Putting them into the
  // layer early would draw them beneath it and change the order.
  for (std::size_t i = steady; i < ink.Strokes.size(); ++i) {
    const InkStroke& stroke = *ink.Strokes[i];
    const float alpha = ink.Alpha(stroke, now);
    if (alpha > 0) DrawPath(canvas, stroke.Points(), ScreenInk::Argb(stroke.Color()), alpha, stroke.Width(), AsIs, {});
  }
}

void ScreenInkRenderer::DrawText(Canvas2D& canvas, InkText& text, bool writing, double scale, int width) {
  const InkPoint at = text.At();
  CanvasTextStyle style;
  // Wraps at the window's right edge. The lower limit of 1 keeps the width positive for a text
  // that starts at or beyond that edge.
  style.WrapWidth = std::max(1.0, double(width) - at.X);
  const CanvasTextLayout layout(*fonts_, text.Text(), Format(text.Size()), style);
  const RgbaColor color = ColorOf(ScreenInk::Argb(text.Color()));
  canvas.DrawTextLayout(layout, at.X, at.Y, color);
  const CanvasTextMetrics metrics = layout.Metrics();
  // The model learns a text's size only here, so a text has no current measure until it has been
  // drawn.
  text.SetMeasured(float(metrics.WidthWithTrailingSpace), float(metrics.Height));
  if (!writing) return;
  const CanvasCaret caret = layout.CaretAtEnd();
  // A layout may give a caret without height. The text size then stands in, so 20 gives a caret of
  // 24.
  const double h = caret.Height > 0 ? caret.Height : text.Size() * 1.2;
  const double x = at.X + caret.X, y = at.Y + caret.Y;
  canvas.Fill(CanvasRoundedRectangle{x, y, x + std::max(2.0, 2 * scale), y + h, 0}, color);
  char line[96];
  std::snprintf(line, sizeof line, "(%.0f, %.0f) %.0f px tall", caret.X, caret.Y, h);
  caretText_ = line;
}

// Guest widths are multiplied by the scale here, unlike the user's own strokes, whose width was
// scaled when the stroke began.
void ScreenInkRenderer::DrawGuests(Canvas2D& canvas, const ScreenInk& ink, const ScreenInkScene& scene, int width,
                                   int height) {
  if (!ink.ShowsGuests) return;
  const double s = scene.Scale;
  for (const GuestStroke& stroke : *ink.GuestStrokes) {
    if (!stroke.Points->empty())
      DrawPath(canvas, *stroke.Points, ScreenInk::Argb(stroke.Color), 1, stroke.Width * s, OnSurface, ink.GuestArea);
  }
  // Fading strokes go over the current ones. Those already at zero alpha, or without points, are
  // passed over.
  for (const auto& fading : ink.FadingGuestStrokes) {
    const float alpha = ink.Alpha(fading, scene.Now);
    if (alpha > 0 && !fading.Stroke.Points->empty())
      DrawPath(canvas, *fading.Stroke.Points, ScreenInk::Argb(fading.Stroke.Color), alpha, fading.Stroke.Width * s,
               OnSurface, ink.GuestArea);
  }
  for (const GuestText& text : *ink.GuestTexts) {
    const InkPoint at = ScreenInk::ToSurface(text.At, ink.GuestArea);
    // A text wraps at the right edge of the surface it starts on: the window of a monitor
    // beside that one would lay it out otherwise, so only that window draws it.
    if (!InkRect{0, 0, float(width), float(height)}.Contains(at)) continue;
    CanvasTextStyle style;
    style.WrapWidth = std::max(1.0, double(width) - at.X);
    const CanvasTextLayout layout(*fonts_, text.Text, Format(float(text.Size * s)), style);
    canvas.DrawTextLayout(layout, at.X, at.Y, ColorOf(ScreenInk::Argb(text.Color)));
  }
}

// Centres the note on its point. A text 100 wide at X 500 starts at 450, and with the padding of
// 10 at scale 1 its box runs from 440 to 560. The alpha fades box and text together.
void ScreenInkRenderer::DrawNote(Canvas2D& canvas, const InkNote& note, float alpha, double scale, int width) {
  if (alpha <= 0) return;
  CanvasTextStyle style;
  style.WrapWidth = double(std::max(width, 1));
  const CanvasTextLayout layout(*fonts_, note.Text, Format(float(18 * scale)), style);
  const CanvasTextMetrics m = layout.Metrics();
  const double left = note.At.X - 0.5 * m.WidthWithTrailingSpace, top = note.At.Y - 0.5 * m.Height;
  const double p = 10 * scale;
  canvas.Fill(CanvasRoundedRectangle{left - p, top - p, left + m.WidthWithTrailingSpace + p, top + m.Height + p,
                                     8 * scale},
              ColorOf(kLabelBackground, 0.85 * alpha));
  // Taking off the layout's own offset makes its measured box, not its origin, start at left and
  // top, so the padding is even.
  canvas.DrawTextLayout(layout, left - m.Left, top - m.Top, ColorOf(kWhite, alpha));
}

void ScreenInkRenderer::DrawGuestPointer(Canvas2D& canvas, const GuestPointer& pointer, InkRect area, double s,
                                         int width) {
  const InkPoint tip = ScreenInk::ToSurface(pointer.At, area);
  CanvasPolyline arrow{{{tip.X, tip.Y}}, true};
  // Corners of the arrow as offsets from its tip, before scaling: at scale 2 the corner {5, 16}
  // lies 10 right of the tip and 32 below it.
  for (const auto& [x, y] : {std::pair{0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}})
    arrow.Points.push_back({tip.X + s * x, tip.Y + s * y});
  const RgbaColor color = ColorOf(ScreenInk::Argb(pointer.Color));
  canvas.Fill(arrow, color);
  canvas.Stroke(arrow, {1.5 * s}, ColorOf(kWhite));
  CanvasTextStyle style;
  style.WrapWidth = double(std::max(width, 1));
  const CanvasTextLayout label(*fonts_, pointer.Name, Format(float(14 * s)), style);
  const CanvasTextMetrics m = label.Metrics();
  // The name sits above the tip. At scale 1 with a text 16 high, the box runs from 28 to 4 above
  // the tip and the text from 24 to 8, which leaves 4 on each side.
  canvas.Fill(CanvasRoundedRectangle{tip.X - 4 * s, tip.Y - 12 * s - m.Height, tip.X + m.WidthWithTrailingSpace + 4 * s,
                                     tip.Y - 4 * s, 4 * s},
              ColorOf(kLabelBackground, 0.85));
  canvas.DrawTextLayout(label, tip.X - m.Left, tip.Y - 8 * s - m.Height - m.Top, color);
}

}  // namespace pelmorant
