// The photo canvas's picture chain and its tools: presses, moves and releases over the picture
// turned into the view model's tool operations, the previews that follow a drag, Shift during a
// drag, the eyedropper, the area brush, double taps, the wheel over a mark and touch placements.
#include <QColor>
#include <QGuiApplication>
#include <QQuickItem>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "Pelmorant.App/windows/photo/PointerLayer.h"
#include "model/photo/ArrowGeometry.h"
#include "model/photo/ShapeConstraint.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// A callout placed by a click gets its bubble this far from the tail, in view units.
constexpr double kPhotoCalloutClickX = 90;
// Negative because y grows downwards: the bubble goes above the tail.
constexpr double kPhotoCalloutClickY = -70;
constexpr double kPhotoCalloutClickSlop = 8;
constexpr std::int32_t kPhotoMarkWheelNotch = 120;
// The curved arrow's preview: this many steps between its ends.
constexpr int kPhotoCurveSteps = 16;

// Milliseconds on a clock that does not jump when the system time is set, so the eyedropper's
// waiting time can be compared with it.
std::int64_t PhotoSteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Relies on the declared order of PhotoTool: a member put between Pen and Ellipse becomes a drawn
// tool, with collected stroke points and PlaceShape at its end.
bool IsPhotoDrawnTool(PhotoTool tool) { return tool >= PhotoTool::Pen && tool <= PhotoTool::Ellipse; }

PhotoPoint PhotoPointOf(QPointF p) { return {p.x(), p.y()}; }
QPointF QtPointOf(PhotoPoint p) { return {p.X, p.Y}; }

}  // namespace

// The position is in view units on the picture's layer. Callers divide by scale_ before handing it
// to the view model, while drags and previews keep it undivided.
QPointF PhotoView::InPicture(const CanvasPointer& pointer) const { return InItem(cropLayer_, pointer); }

// Asks for the keys held at this moment rather than those of the last event Qt delivered.
bool PhotoView::ShiftDown() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

bool PhotoView::Within(const QQuickItem* item, const QQuickItem* ancestor) {
  // An item counts as within itself, and a null item is within nothing.
  for (; item; item = item->parentItem()) {
    if (item == ancestor) return true;
  }
  return false;
}

// ---- The picture's chain ----

void PhotoView::OnCropPressed(CanvasPointer& pointer) {
  // A pending zoom entry is applied first, so that the press below is mapped and divided with the
  // scale it leaves behind.
  EndZoomEdit(true);
  if (!photo_ || !photo_->HasPicture() || scale_ <= 0 || panning_ || overviewDragging_) return;
  // These presses stay unhandled here and are taken by the viewer's chain, which runs next.
  if (IsPanPress(pointer) || EyedropperOwnsPresses()) return;
  if (pointer.IsTouch() && PressTouch(pointer)) {
    pointer.Handled = true;
    return;
  }
  const QPointF p = InPicture(pointer);
  // The text is committed before the state is remembered; otherwise its change would look to
  // RememberTouchPlacement like a mark placed by this press.
  photo_->CommitCalloutText();
  const PhotoStatePtr before = photo_->Current();
  if (PressTool(p)) {
    RememberTouchPlacement(pointer, before);
    pointer.Handled = true;
    return;
  }
  // The first taker ends the chain. The order matters: a group member under the pointer is tried
  // before the single layer, and the crop gets what no layer wanted.
  if (PressBrush(p) || PressSelection(p, pointer.Modifiers & Qt::ControlModifier) || PressPasted(p) || PressCrop(p)) {
    pointer.Handled = true;
  }
}

void PhotoView::OnCropMoved(CanvasPointer& pointer) {
  if (pointer.IsTouch() && MoveTouch(pointer)) {
    pointer.Handled = true;
    return;
  }
  const QPointF p = InPicture(pointer);
  // At most one of these drags takes the move; each returns false unless its own press started it.
  if (MoveBrush(p) || MoveTool(p) || MoveSelection(p) || MoveLayer(p) || MoveCrop(p)) pointer.Handled = true;
}

// A release commits; a lost capture cancels the tool and the selection drags but keeps what a
// crop or layer drag did. The pointer's grab ends with its release.
void PhotoView::OnCropReleased(CanvasPointer& pointer, bool commit) {
  if (pointer.IsTouch()) {
    if (commit) {
      LiftTouch(pointer);
    } else {
      // A lost capture forgets all fingers at once, not just the one it came from.
      pinch_ = PinchGesture();
      touches_.clear();
      pinching_ = false;
    }
  }
  brushing_ = false;
  // Each of these returns early when its drag is not running, so all three can be called after any
  // press.
  EndTool(commit, InPicture(pointer));
  EndSelection(commit);
  EndCropDrag();
}

bool PhotoView::OnCropWheel(CanvasPointer& pointer) {
  if (WheelZoom(pointer)) return true;
  const PhotoLayer selected = photo_ ? photo_->SelectedPastedImage() : nullptr;
  const PhotoStatePtr current = photo_ ? photo_->Current() : nullptr;
  if (!selected || !selected->Mark || scale_ <= 0 || !current) return false;
  const QPointF at = InPicture(pointer) / scale_;
  const PhotoLayer under = current->MarkAt(at.x(), at.y(), 0, false);
  // The wheel resizes only when the mark found under the pointer is the selected one. Otherwise
  // the event goes on and scrolls the viewer.
  if (!under || under->Id != selected->Id) return false;
  pointer.Handled = true;
  // Parts of a notch add up as in WheelZoom, but in their own counter, so a rest from zooming
  // never changes a mark's size.
  markWheelRest_ += pointer.WheelDelta.y();
  const std::int32_t steps = markWheelRest_ / kPhotoMarkWheelNotch;
  markWheelRest_ %= kPhotoMarkWheelNotch;
  if (steps != 0) photo_->StepMarkSize(steps);
  return true;
}

void PhotoView::OnCropDoubleTapped(CanvasPointer& pointer) {
  // The eyedropper check also covers the short time after a pick, so its double click does not
  // open a text.
  if (!photo_ || EyedropperOwnsPresses() || scale_ <= 0) return;
  const QPointF at = InPicture(pointer) / scale_;
  if (photo_->EditTextAt(at.x(), at.y())) pointer.Handled = true;
}

// Touch and pen pointers down on the picture keep the viewer's one-finger pan off.
void PhotoView::UpdateStylusHold(const CanvasPointer& pointer) {
  switch (pointer.What) {
    case CanvasPointer::Kind::Press:
      if (!pointer.IsMouse() && std::find(styluses_.begin(), styluses_.end(), pointer.Id) == styluses_.end()) {
        styluses_.push_back(pointer.Id);
      }
      break;
    case CanvasPointer::Kind::Release:
      std::erase(styluses_, pointer.Id);
      break;
    case CanvasPointer::Kind::CaptureLost:
      // A lost capture of a touch or pen clears every held pointer; one of the mouse leaves them.
      if (!pointer.IsMouse()) styluses_.clear();
      break;
    default:
      break;
  }
}

void PhotoView::RememberTouchPlacement(const CanvasPointer& pointer, const PhotoStatePtr& before) {
  if (!pointer.IsTouch() || !photo_) return;
  const PhotoTool tool = photo_->Tool();
  if (tool != PhotoTool::Number && tool != PhotoTool::Text) return;
  // States are compared by pointer: an unchanged one means that the press selected a mark instead
  // of placing one, and there is nothing to take back.
  if (!photo_->HasPicture() || photo_->Current() == before) return;
  // The state the placement pushed, which the view model takes back while it is still the last.
  placed_ = photo_->Current();
  placementTouch_ = pointer.Id;
}

// ---- Tools ----

bool PhotoView::PressTool(QPointF p) {
  const double s = scale_;
  const PhotoTool tool = photo_->Tool();
  switch (tool) {
    case PhotoTool::None:
    case PhotoTool::RemoveArea:
      // Only these two cases return false, which lets OnCropPressed try the brush, the selection,
      // the layers and the crop. Every other tool keeps the press.
      return false;
    case PhotoTool::Blur:
      StartToolDrag(p);
      return true;
    case PhotoTool::Number:
      // A press on an existing mark moves it; a new number is placed only beside the marks.
      if (photo_->SelectMarkAt(p.x() / s, p.y() / s) && photo_->SelectedPastedPose()) {
        StartLayerMove(p);
      } else {
        photo_->PlaceNumberAt(p.x() / s, p.y() / s);
      }
      return true;
    case PhotoTool::Callout:
    case PhotoTool::Text:
      // Handles come before the marks, since a handle reaches beyond its layer's edge and a press
      // there could hit another mark or none.
      if (PressSelectedHandle(p)) return true;
      if (photo_->SelectMarkAt(p.x() / s, p.y() / s)) {
        StartLayerMove(p);
      } else if (tool == PhotoTool::Callout) {
        StartToolDrag(p);
      } else {
        photo_->PlaceTextAt(p.x() / s, p.y() / s);
      }
      return true;
    case PhotoTool::Eraser:
      StartToolDrag(p);
      // A stroke of no length, so that a press without a move erases too.
      photo_->EraseAlong(p.x() / s, p.y() / s, p.x() / s, p.y() / s);
      return true;
    default:
      break;
  }
  // The drawn marks: a press may select a mark or grab the selected one's handle instead.
  const std::optional<HandleHit> hit = SelectedHandleDrag(p);
  // The view model decides what the press means: 1 moves the mark it selected, 2 takes the handle
  // found above, and anything else begins a new stroke.
  const std::int32_t press = photo_->PressWithDrawnMarkTool(p.x() / s, p.y() / s, hit.has_value());
  if (press == 1) {
    StartLayerMove(p);
    return true;
  }
  if (press == 2 && hit) {
    StartLayerDrag(*hit);
    return true;
  }
  toolDragging_ = true;
  toolFrom_ = p;
  strokePoints_.clear();
  // Stroke points are kept in picture units for the final shape, preview points in view units for
  // drawing.
  strokePoints_.push_back({p.x() / s, p.y() / s});
  // Must come before the layout, because LayoutShapePreview reads the thickness set here.
  StylePreviews();
  previewPoints_.clear();
  straightPreview_ = false;
  LayoutToolDrag(p, ShiftDown());
  return true;
}

void PhotoView::StartToolDrag(QPointF p) {
  toolDragging_ = true;
  toolFrom_ = p;
  LayoutToolDrag(p, ShiftDown());
}

bool PhotoView::MoveTool(QPointF p) {
  if (!toolDragging_) return false;
  const double s = scale_;
  const PhotoTool tool = photo_->Tool();
  if (tool == PhotoTool::Eraser) {
    photo_->EraseAlong(toolFrom_.x() / s, toolFrom_.y() / s, p.x() / s, p.y() / s);
    // The eraser works in joined pieces, each starting where the last one ended. For the other
    // tools toolFrom_ stays at the press.
    toolFrom_ = p;
  } else if (IsPhotoDrawnTool(tool)) {
    strokePoints_.push_back({p.x() / s, p.y() / s});
  }
  LayoutToolDrag(p, ShiftDown());
  return true;
}

void PhotoView::EndTool(bool commit, QPointF p) {
  if (!toolDragging_) return;
  toolDragging_ = false;
  HideToolDrag();
  const double s = scale_;
  const QPointF a = toolFrom_;
  const PhotoTool tool = photo_->Tool();
  if (tool == PhotoTool::Eraser) {
    // Erasing changes the current state during the drag, so it is either pushed as one step or
    // cancelled. The other tools have shown only previews until now and need no undoing.
    if (commit && s > 0) {
      photo_->EraseAlong(a.x() / s, a.y() / s, p.x() / s, p.y() / s);
      PushPreview();
    } else {
      photo_->CancelDrag();
    }
    return;
  }
  if (!commit || s <= 0) return;
  if (IsPhotoDrawnTool(tool)) {
    strokePoints_.push_back({p.x() / s, p.y() / s});
    photo_->PlaceShape(strokePoints_, ShiftDown());
  } else if (tool == PhotoTool::Blur) {
    // The corners are sorted, so the drag may run in any direction: from (80, 60) to (20, 10) at
    // scale 2 gives an area at (10, 5), 30 wide and 25 high.
    const PhotoRect area{std::min(a.x(), p.x()) / s, std::min(a.y(), p.y()) / s, std::abs(p.x() - a.x()) / s,
                         std::abs(p.y() - a.y()) / s};
    photo_->Track(Awaited(photo_->BlurCoreAsync(area)));
  } else if (tool == PhotoTool::Callout) {
    const bool click =
        std::abs(p.x() - a.x()) <= kPhotoCalloutClickSlop && std::abs(p.y() - a.y()) <= kPhotoCalloutClickSlop;
    // With the tail at (200, 200) and a release within 8 units on both axes, the bubble goes to
    // (290, 130); a longer drag puts it at the release.
    const QPointF bubble = click ? a + QPointF(kPhotoCalloutClickX, kPhotoCalloutClickY) : p;
    photo_->PlaceCallout(a.x() / s, a.y() / s, bubble.x() / s, bubble.y() / s);
  }
}

bool PhotoView::CancelToolDrag() {
  if (!toolDragging_) return false;
  toolDragging_ = false;
  HideToolDrag();
  if (photo_ && photo_->Tool() == PhotoTool::Eraser) photo_->CancelDrag();
  return true;
}

void PhotoView::PushPreview() {
  const PhotoStatePtr current = photo_ ? photo_->Current() : nullptr;
  // A current state that differs from the committed one is a preview waiting to be kept. When they
  // are the same nothing is pushed, so a drag without effect adds no step.
  if (current && current != photo_->Committed()) photo_->Push(current);
}

// ---- Previews ----

void PhotoView::LayoutToolDrag(QPointF p, bool shift) {
  const QPointF a = toolFrom_;
  switch (photo_->Tool()) {
    case PhotoTool::Blur:
      if (blurPreview_) {
        Place(blurPreview_, std::min(a.x(), p.x()), std::min(a.y(), p.y()), std::abs(p.x() - a.x()),
              std::abs(p.y() - a.y()));
        blurPreview_->setVisible(true);
      }
      break;
    case PhotoTool::Callout:
      if (calloutPreview_) {
        calloutPreview_->setProperty("from", a);
        calloutPreview_->setProperty("to", p);
        calloutPreview_->setVisible(true);
      }
      break;
    case PhotoTool::Pen:
    case PhotoTool::Highlighter:
    case PhotoTool::Arrow:
      LayoutStrokePreview(p, shift);
      break;
    case PhotoTool::Rectangle:
      LayoutShapePreview(rectanglePreview_, p, shift);
      break;
    case PhotoTool::Ellipse:
      LayoutShapePreview(ellipsePreview_, p, shift);
      break;
    default:
      break;
  }
}

// Straight from the start while Shift is down and always for an arrow (a curve for a curved
// one); the freehand path again once Shift goes up.
void PhotoView::LayoutStrokePreview(QPointF p, bool shift) {
  if (!strokePreview_) return;
  const bool arrow = photo_->Tool() == PhotoTool::Arrow;
  const QPointF a = toolFrom_;
  if (shift || arrow) {
    // Only an arrow snaps its direction under Shift; a pen or highlighter line runs straight to
    // the pointer.
    const QPointF e = shift && arrow ? QtPointOf(ShapeConstraint::Snap45(PhotoPointOf(a), PhotoPointOf(p))) : p;
    previewPoints_.clear();
    previewPoints_.push_back(a);
    if (arrow && photo_->ArrowStyle() == ArrowStyle::Curved) {
      const PhotoPoint control = ArrowGeometry::CurveControl(PhotoPointOf(a), PhotoPointOf(e));
      // Adds the 15 points between the ends, which with the start and the end makes 17.
      for (int i = 1; i < kPhotoCurveSteps; ++i) {
        previewPoints_.push_back(QtPointOf(ArrowGeometry::CurveAt(PhotoPointOf(a), control, PhotoPointOf(e),
                                                                  static_cast<double>(i) / kPhotoCurveSteps)));
      }
    }
    previewPoints_.push_back(e);
    straightPreview_ = true;
  } else if (straightPreview_) {
    // The path is rebuilt from strokePoints_, which MoveTool kept filling while the straight line
    // was shown, so the part drawn under Shift is not lost.
    previewPoints_.clear();
    for (const PhotoPoint& point : strokePoints_) previewPoints_.push_back(QPointF(point.X, point.Y) * scale_);
    straightPreview_ = false;
  } else {
    previewPoints_.push_back(p);
  }
  strokePreview_->setProperty("points", previewPoints_);
  strokePreview_->setVisible(true);
}

// The preview grows by its stroke so that the middle of the stroke runs along the dragged edges.
void PhotoView::LayoutShapePreview(QQuickItem* preview, QPointF p, bool shift) {
  if (!preview) return;
  const QPointF a = toolFrom_;
  const QPointF e = shift ? QtPointOf(ShapeConstraint::Square(PhotoPointOf(a), PhotoPointOf(p))) : p;
  const double t = preview->property("thickness").toDouble();
  // Half the stroke is added on each side: a drag 100 wide with thickness 4 gives an item 104 wide
  // that starts 2 further left.
  Place(preview, std::min(a.x(), e.x()) - t / 2, std::min(a.y(), e.y()) - t / 2, std::abs(e.x() - a.x()) + t,
        std::abs(e.y() - a.y()) + t);
  preview->setVisible(true);
}

void PhotoView::HideToolDrag() {
  // All previews are hidden, whichever tool showed one.
  for (QQuickItem* preview : {blurPreview_, calloutPreview_, strokePreview_, rectanglePreview_, ellipsePreview_}) {
    if (preview) preview->setVisible(false);
  }
}

void PhotoView::StylePreviews() {
  const PhotoColor ink = photo_->ShapeInk();
  // Follows the zoom but stays at least 1 view unit: a thickness of 3 at scale 0.2 would be 0.6
  // and is drawn as 1.
  const double thickness = std::max(1.0, photo_->ShapeThickness() * scale_);
  const double opacity = photo_->Tool() == PhotoTool::Highlighter ? 0.4 : 1.0;
  const std::optional<PhotoColor> fill = photo_->ShapeFill();
  for (QQuickItem* preview : {strokePreview_, rectanglePreview_, ellipsePreview_}) {
    if (!preview) continue;
    preview->setProperty("stroke", QColor(ink.R, ink.G, ink.B));
    preview->setProperty("thickness", thickness);
    preview->setOpacity(opacity);
    if (preview != strokePreview_) {
      preview->setProperty("fill", fill ? QColor(fill->R, fill->G, fill->B) : QColor(Qt::transparent));
    }
  }
}

// Shift going down or up switches a drawn stroke's preview at once, without a pointer move.
void PhotoView::OnShiftKey(bool down) {
  // The tool is checked as well as the points, since strokePoints_ keeps the last stroke until the
  // next drawn one begins.
  if (!toolDragging_ || strokePoints_.empty() || !photo_ || !IsPhotoDrawnTool(photo_->Tool())) return;
  const PhotoPoint last = strokePoints_.back();
  // The last point is scaled back to view units, and the key's new state is passed on instead of
  // being asked for.
  LayoutToolDrag(QPointF(last.X, last.Y) * scale_, down);
}

// ---- The area brush ----

bool PhotoView::PressBrush(QPointF p) {
  if (photo_->Tool() != PhotoTool::RemoveArea || scale_ <= 0) return false;
  // The press already paints, so a click without a move leaves a mark; MoveBrush continues from
  // it.
  photo_->PaintAt(p.x() / scale_, p.y() / scale_);
  brushing_ = true;
  return true;
}

bool PhotoView::MoveBrush(QPointF p) {
  if (!brushing_ || !photo_ || scale_ <= 0) return false;
  photo_->PaintTo(p.x() / scale_, p.y() / scale_);
  return true;
}

// ---- The eyedropper ----

bool PhotoView::EyedropperOwnsPresses() const {
  // True while the eyedropper is on, while its press is held, and until the double-click time
  // after a pick has passed.
  return photo_ && (photo_->IsEyedropperOn() || eyedropperPress_ || PhotoSteadyMs() < eyedropperUntil_);
}

// The viewer's first press step: the eyedropper picks anywhere on the picture; a press beside
// it, or with another button, turns it off; Space with the left button pans.
bool PhotoView::PressEyedropper(PointerLayer& from, CanvasPointer& pointer) {
  if (!EyedropperOwnsPresses()) return false;
  pointer.Handled = true;
  // A press during another eyedropper press, or just after a pick, is swallowed without any
  // effect.
  if (!photo_->IsEyedropperOn() || eyedropperPress_) return true;
  const bool left = pointer.Buttons & Qt::LeftButton;
  if (IsPanPress(pointer) && left) {
    // Handled is taken back so that OnPanPressed goes on and starts the pan, leaving the
    // eyedropper on.
    pointer.Handled = false;
    return false;
  }
  if (Within(&from, host_) && left) {
    eyedropperPress_ = pointer.Id;
  } else {
    photo_->CancelEyedropper();
  }
  return true;
}

bool PhotoView::ReleaseEyedropper(CanvasPointer& pointer) {
  // Only the pointer that pressed can pick; the release of another one goes on to the pan.
  if (!eyedropperPress_ || *eyedropperPress_ != pointer.Id) return false;
  eyedropperPress_.reset();
  if (scale_ > 0 && photo_) {
    // The colour is taken where the pointer is released, not where it was pressed.
    const QPointF at = InPicture(pointer) / scale_;
    photo_->PickColorAt(at.x(), at.y());
  }
  // The second click of a double click reaches neither a tool nor the text editor.
  eyedropperUntil_ = PhotoSteadyMs() + doubleClickMs_;
  pointer.Handled = true;
  return true;
}

// ---- Cancelling ----

void PhotoView::CancelDrags() {
  CancelToolDrag();
  CancelSelectionDrag();
  brushing_ = false;
  // Unlike EndCropDrag, which pushes the preview, this drops crop and layer drags, and the last
  // call below discards what they changed.
  cropDragging_ = false;
  layerDrag_.reset();
  if (photo_) photo_->CancelDrag();
}

}  // namespace pelmorant
