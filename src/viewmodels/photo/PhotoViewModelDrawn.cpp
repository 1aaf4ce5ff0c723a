// The drawn-mark block of the photo view model: one style per drawn kind, turning a finished
// drag into a pen, highlighter, arrow, rectangle or ellipse mark, presses with the shape tools,
// restyling a selected drawn mark, and the eraser.
#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"
#include "model/photo/ShapeConstraint.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

constexpr PhotoColor kDefaultInk{0xE5, 0x3E, 0x3E};

bool IsBox(PhotoMarkKind kind) { return kind == PhotoMarkKind::Rectangle || kind == PhotoMarkKind::Ellipse; }

// Where a drawn kind's style sits among the five.
std::size_t StyleIndex(PhotoMarkKind kind) {
  // Relies on the drawn kinds following one another in the enum from Pen on. For any other kind
  // the result lies outside the styles, and the checked at() in StyleOf rejects it.
  return static_cast<std::size_t>(kind) - static_cast<std::size_t>(PhotoMarkKind::Pen);
}

}  // namespace

// Tools that draw no mark give nothing, which callers use to test whether a drawing tool is
// active.
std::optional<PhotoMarkKind> PhotoViewModel::DrawnKindOf(PhotoTool tool) {
  switch (tool) {
    case PhotoTool::Pen:
      return PhotoMarkKind::Pen;
    case PhotoTool::Highlighter:
      return PhotoMarkKind::Highlighter;
    case PhotoTool::Arrow:
      return PhotoMarkKind::Arrow;
    case PhotoTool::Rectangle:
      return PhotoMarkKind::Rectangle;
    case PhotoTool::Ellipse:
      return PhotoMarkKind::Ellipse;
    default:
      return std::nullopt;
  }
}

PhotoViewModel::DrawStyle& PhotoViewModel::StyleOf(PhotoMarkKind kind) { return drawStyles_.at(StyleIndex(kind)); }

const PhotoViewModel::DrawStyle& PhotoViewModel::StyleOf(PhotoMarkKind kind) const {
  return drawStyles_.at(StyleIndex(kind));
}

// Scales with the shorter side: for 1920 by 1080 the highlighter gets 1080 * 0.03 = 32.4, so 32,
// and the other kinds 5.4, so 5. Small pictures stop at 12 and 3, and the upper limit is 100.
double PhotoViewModel::AutoThickness(PhotoMarkKind kind, double width, double height) {
  const double shorter = std::min(width, height);
  const double thickness = kind == PhotoMarkKind::Highlighter ? std::max(12.0, RoundHalfEven(shorter * 0.03))
                                                              : std::max(3.0, RoundHalfEven(shorter * 0.005));
  return std::clamp(thickness, 1.0, 100.0);
}

// A thickness set by hand wins. Otherwise it is worked out on each call from the base picture, so
// it follows the picture that is open. Without a picture the sizes are 0, which gives the minimum
// of 12 or 3.
double PhotoViewModel::ThicknessFor(PhotoMarkKind kind) const {
  if (const std::optional<double> set = StyleOf(kind).Thickness) return *set;
  const PhotoStatePtr committed = Committed();
  return committed ? AutoThickness(kind, committed->Pixels.Width(), committed->Pixels.Height())
                   : AutoThickness(kind, 0, 0);
}

// A selected drawn mark comes before the tool, so the options describe the mark that a change
// would alter.
std::optional<PhotoMarkKind> PhotoViewModel::ShapeKind() const {
  const std::optional<PhotoMark> mark = SelectedMark();
  if (mark && mark->IsDrawn()) return mark->Kind;
  return DrawnKindOf(Tool());
}

bool PhotoViewModel::ShowsShapeOptions() const { return ShapeKind().has_value(); }

PhotoColor PhotoViewModel::ShapeInk() const {
  const std::optional<PhotoMark> mark = SelectedMark();
  if (mark && mark->IsDrawn()) return mark->Ink;
  const std::optional<PhotoMarkKind> kind = ShapeKind();
  return kind ? StyleOf(*kind).Ink : kDefaultInk;
}

// The chosen style stores one ink, while a mark carries the colour in three fields that are kept
// equal here. The inside of a box is separate and belongs to SetShapeFill.
void PhotoViewModel::SetShapeInk(PhotoColor colour) {
  RestyleDrawn([&](DrawStyle& style) { style.Ink = colour; },
               [&](PhotoMark& mark) {
                 mark.Fill = colour;
                 mark.Outline = colour;
                 mark.Ink = colour;
               });
}

double PhotoViewModel::ShapeThickness() const {
  const std::optional<PhotoMark> mark = SelectedMark();
  if (mark && mark->IsDrawn()) return mark->Thickness;
  const std::optional<PhotoMarkKind> kind = ShapeKind();
  return kind ? ThicknessFor(*kind) : 4;
}

// Takes the same range of 1 to 100 as AutoThickness. Once set, the value replaces the automatic
// one for that kind.
void PhotoViewModel::SetShapeThickness(double thickness) {
  const double clamped = std::clamp(thickness, 1.0, 100.0);
  RestyleDrawn([&](DrawStyle& style) { style.Thickness = clamped; },
               [&](PhotoMark& mark) { mark.Thickness = clamped; });
}

bool PhotoViewModel::ShowsShapeFill() const {
  const std::optional<PhotoMarkKind> kind = ShapeKind();
  return kind && IsBox(*kind);
}

// Nothing means either that the kind has no inside to fill or that the box is unfilled;
// ShowsShapeFill tells the two apart.
std::optional<PhotoColor> PhotoViewModel::ShapeFill() const {
  if (!ShowsShapeFill()) return std::nullopt;
  const std::optional<PhotoMark> mark = SelectedMark();
  if (mark && mark->IsDrawn()) return mark->ShapeFill;
  return StyleOf(*ShapeKind()).Fill;
}

void PhotoViewModel::SetShapeFill(std::optional<PhotoColor> colour) {
  if (!ShowsShapeFill()) return;
  RestyleDrawn([&](DrawStyle& style) { style.Fill = colour; }, [&](PhotoMark& mark) { mark.ShapeFill = colour; });
}

bool PhotoViewModel::ShowsArrowStyle() const { return ShapeKind() == PhotoMarkKind::Arrow; }

pelmorant::ArrowStyle PhotoViewModel::ArrowStyle() const {
  if (!ShowsArrowStyle()) return pelmorant::ArrowStyle::Straight;
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Arrow);
  return mark ? mark->ArrowStyle : arrowStyle_;
}

void PhotoViewModel::SetArrowStyle(pelmorant::ArrowStyle style) {
  if (!ShowsArrowStyle()) return;
  arrowStyle_ = style;
  // The arrow style lives in arrowStyle_ and not in the per-kind style, so the first callback has
  // nothing to do.
  RestyleDrawn([](DrawStyle&) {}, [&](PhotoMark& mark) { mark.ArrowStyle = style; });
}

// Changes the kind's style, which later marks take, and also the selected drawn mark if there is
// one. Other edits are committed first, before the kind and the selection are read. The selected
// mark is edited as a copy, so it takes effect through Redraw.
void PhotoViewModel::RestyleDrawn(const std::function<void(DrawStyle&)>& style,
                                  const std::function<void(PhotoMark&)>& mark) {
  CommitOtherEdits();
  const std::optional<PhotoMarkKind> kind = ShapeKind();
  if (!kind) return;
  style(StyleOf(*kind));
  if (std::optional<PhotoMark> selected = SelectedMark(); selected && selected->IsDrawn()) {
    mark(*selected);
    Redraw(*selected);
  }
  NotifyMarks();
  ToolSettingsMayHaveChanged();
}

// Gives 2 for a press on a handle of a single selection, 1 for a press on a mark, and 0 when
// neither applies. Pen and highlighter give 0 at once, so their strokes can start on top of
// existing marks.
std::int32_t PhotoViewModel::PressWithDrawnMarkTool(double x, double y, bool onHandle) {
  CheckThread("PressWithDrawnMarkTool");
  const std::optional<PhotoMarkKind> kind = DrawnKindOf(tool_);
  if (!kind || !(*kind == PhotoMarkKind::Arrow || IsBox(*kind))) return 0;
  if (onHandle && SelectedIds().size() == 1) return 2;
  // The selected mark is tested before SelectMarkAt, so a press inside it keeps it selected even
  // where other marks overlap it.
  const PhotoLayer selected = SelectedPastedImage();
  if (selected && selected->Mark) {
    const std::optional<PastedPose> pose = Current()->PoseOf(selected->Id);
    if (pose && pose->Contains(x, y)) {
      CommitCalloutText();
      return 1;
    }
  }
  return SelectMarkAt(x, y) ? 1 : 0;
}

// Arrows go through the 45 degree snap and boxes through the square constraint; the end of a pen
// or highlighter stroke stays as it is.
PhotoPoint PhotoViewModel::ConstrainedEnd(PhotoMarkKind kind, PhotoPoint first, PhotoPoint last) {
  if (kind == PhotoMarkKind::Arrow) return ShapeConstraint::Snap45(first, last);
  if (IsBox(kind)) return ShapeConstraint::Square(first, last);
  return last;
}

// Turns a finished drag into a mark and pushes the new state. It gives false, with nothing pushed,
// when there is no drawing tool, no picture, fewer than two points, a mere click or no drawing to
// place.
bool PhotoViewModel::PlaceShape(const std::vector<PhotoPoint>& points, bool shift) {
  CheckThread("PlaceShape");
  CommitCalloutText();
  const std::optional<PhotoMarkKind> kind = DrawnKindOf(tool_);
  const PhotoStatePtr committed = Committed();
  if (!kind || !committed || points.size() < 2) return false;
  std::vector<PhotoPoint> used = points;
  // Shift reduces the drag to its two ends, so a freehand pen stroke becomes a straight line.
  if (shift) used = {points.front(), ConstrainedEnd(*kind, points.front(), points.back())};
  // Three screen pixels in picture units: at a scale of 0.5 that is 6. Every point must stay this
  // near the first one, so a pen loop that returns to its start still counts as a stroke.
  const double click = 3 / Scale();
  const PhotoPoint first = used.front();
  if (std::all_of(used.begin(), used.end(), [&](const PhotoPoint& p) {
        return std::abs(p.X - first.X) <= click && std::abs(p.Y - first.Y) <= click;
      })) {
    // A click with an arrow or box tool deselects, while a click with the pen or highlighter
    // leaves the selection alone.
    if (*kind == PhotoMarkKind::Arrow || IsBox(*kind)) {
      selection_.clear();
      NotifySelection();
    }
    return false;
  }
  const DrawStyle& style = StyleOf(*kind);
  PhotoMark mark = PhotoMark::Drawn(*kind, used, style.Ink, ThicknessFor(*kind));
  mark.ShapeFill = style.Fill;
  mark.ArrowStyle = *kind == PhotoMarkKind::Arrow ? arrowStyle_ : pelmorant::ArrowStyle::Straight;
  const std::optional<MarkDrawing> drawing = Draw(mark, false);
  if (!drawing) return false;
  PhotoStatePtr next =
      committed->AddMark(mark, drawing->Pixels, first.X, first.Y, PhotoPoint{drawing->AnchorX, drawing->AnchorY});
  // A new arrow or box is selected, found as the last entry of Pasted. After a pen or highlighter
  // stroke nothing is selected, so the options go on showing the tool's own style.
  if (*kind == PhotoMarkKind::Arrow || IsBox(*kind)) {
    SelectOnly(next->Pasted->back()->Id);
  } else {
    selection_.clear();
  }
  Push(std::move(next));
  return true;
}

// Erases along one segment of the drag. It starts from Current, so marks already missing from a
// pending state stay missing, and the result is previewed, not pushed.
void PhotoViewModel::EraseAlong(double x0, double y0, double x1, double y1) {
  CheckThread("EraseAlong");
  CommitCalloutText();
  if (tool_ != PhotoTool::Eraser) return;
  const PhotoStatePtr current = Current();
  if (!current) return;
  PhotoStatePtr next = current->EraseMarks(x0, y0, x1, y1, Tolerance());
  // EraseMarks handing back the same pointer means nothing was hit, and then no preview is needed.
  if (next != current) Preview(std::move(next));
}

}  // namespace pelmorant
