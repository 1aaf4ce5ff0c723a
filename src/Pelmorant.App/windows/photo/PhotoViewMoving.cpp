// The photo canvas's movement around the picture: zooming about a point (buttons, the zoom box,
// Ctrl+wheel, two fingers), scrolling and panning the viewer, and the overview with its drag.
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdlib>

#include "Pelmorant.App/controls/PhotoBitmapItem.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "Pelmorant.App/windows/photo/PointerLayer.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// Wheel movement that makes one zoom step. WheelZoom divides the summed deltas by it and carries
// the remainder on.
constexpr std::int32_t kPhotoWheelNotch = 120;

}  // namespace

// ---- Zoom ----

void PhotoView::OnZoomInClick() {
  ZoomAround([](PhotoViewModel& photo) { photo.ZoomBy(1); });
}

void PhotoView::OnZoomOutClick() {
  ZoomAround([](PhotoViewModel& photo) { photo.ZoomBy(-1); });
}

void PhotoView::OnZoomFitClick() {
  ZoomAround([](PhotoViewModel& photo) { photo.ZoomToFit(); });
}

void PhotoView::OnZoomActualClick() {
  ZoomAround([](PhotoViewModel& photo) { photo.ZoomToPercentValue(100); });
}

void PhotoView::OnZoomReadoutClick() {
  QQuickItem* readout = Element("ZoomReadout");
  QQuickItem* edit = Element("ZoomEdit");
  if (!readout || !edit) return;
  // The box is filled each time it opens, so text left from an entry dropped with Escape does not
  // come back.
  edit->setProperty("text", photo_ ? QString::fromStdString(photo_->ZoomText()) : QString());
  readout->setVisible(false);
  edit->setVisible(true);
  edit->forceActiveFocus(Qt::OtherFocusReason);
  QMetaObject::invokeMethod(edit, "selectAll");
}

bool PhotoView::OnZoomEditKeyDown(int key) {
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!enter && key != Qt::Key_Escape) return false;
  // The box is hidden before the focus moves away. The focus loss that follows calls
  // EndZoomEdit(true), which returns at a hidden box, so Escape is not turned into a commit.
  EndZoomEdit(enter);
  if (QQuickItem* readout = Element("ZoomReadout")) readout->forceActiveFocus(Qt::OtherFocusReason);
  return true;
}

void PhotoView::OnZoomEditLostFocus() { EndZoomEdit(true); }

void PhotoView::EndZoomEdit(bool commit) {
  QQuickItem* edit = Element("ZoomEdit");
  // Closing is repeatable: presses on the picture, the viewer and the overview all end the edit,
  // and one press can pass through two of them. Only the call that finds the box visible applies
  // its text.
  if (!edit || !edit->isVisible()) return;
  edit->setVisible(false);
  if (QQuickItem* readout = Element("ZoomReadout")) readout->setVisible(true);
  if (!commit) return;
  const std::string text = edit->property("text").toString().toStdString();
  ZoomAround([text](PhotoViewModel& photo) { photo.ZoomToPercent(text); });
}

// Counts every gesture that keeps positions from its press. ZoomAround and OnPanPressed refuse
// while one runs, so a new gesture with such state needs its flag here. An eyedropper press is not
// among them.
bool PhotoView::Dragging() const {
  return panning_ || overviewDragging_ || pinching_ || toolDragging_ || cropDragging_ || layerDrag_ || brushing_ ||
         marquee_ || groupDragging_;
}

// Keeps the picture point under the anchor still while the action changes scale_; without an
// anchor the viewer's middle is used. With the anchor at 400, the picture's origin at -100 and
// scale 1, the point is 500. At scale 2 the new offset is 1000 + kMargin - 400.
void PhotoView::ZoomAround(const std::function<void(PhotoViewModel&)>& action, std::optional<QPointF> anchor) {
  if (!photo_ || !viewer_ || !photo_->HasPicture() || scale_ <= 0 || Dragging()) return;
  const QPointF at = anchor.value_or(QPointF(viewer_->width() * 0.5, viewer_->height() * 0.5));
  const double before = scale_;
  const QPointF point = (at - PictureOrigin()) / before;
  action(*photo_);
  // An action that ends at the same scale leaves the scroll position alone too.
  if (scale_ == before) return;
  // ScrollTo clamps to the content size as it is now, so the layout must have followed the new
  // scale by the time the action returns.
  ScrollTo(scale_ * point.x() + kMargin - at.x(), scale_ * point.y() + kMargin - at.y());
}

QPointF PhotoView::Offsets() const {
  if (!viewer_) return {};
  return {viewer_->property("contentX").toDouble(), viewer_->property("contentY").toDouble()};
}

// The viewer keeps any offset set from code, so the canvas holds them within the extent itself.
void PhotoView::ScrollTo(double x, double y) {
  if (!viewer_) return;
  const double width = viewer_->property("contentWidth").toDouble();
  const double height = viewer_->property("contentHeight").toDouble();
  // The inner max keeps the upper bound from falling below zero, which std::clamp does not allow.
  // Content 1000 wide in a viewer of 800 scrolls from 0 to 200; content 600 wide stays at 0.
  viewer_->setProperty("contentX", std::clamp(x, 0.0, std::max(0.0, width - viewer_->width())));
  viewer_->setProperty("contentY", std::clamp(y, 0.0, std::max(0.0, height - viewer_->height())));
}

QPointF PhotoView::PictureOrigin() const {
  if (!host_ || !viewer_) return {};
  // The result is in viewer coordinates: scrolling right by 300 moves the origin 300 to the left.
  return host_->position() - Offsets();
}

QPointF PhotoView::InViewer(const CanvasPointer& pointer) const { return InItem(viewer_, pointer); }

QPointF PhotoView::InItem(const QQuickItem* item, const CanvasPointer& pointer) const {
  // Without an item the scene position is passed on unconverted.
  return item ? item->mapFromScene(pointer.ScenePosition) : pointer.ScenePosition;
}

// ---- Input ----

void PhotoView::Route(PointerLayer& from, CanvasPointer& pointer) {
  const QString& name = from.objectName();
  // Qt Quick hands a wheel event that one layer took to the layers below it as well: it counts
  // at the topmost layer under the pointer only.
  if (pointer.What == CanvasPointer::Kind::Wheel && name != QLatin1String(WheelLayerAt(pointer))) {
    pointer.Handled = true;
    return;
  }
  // The overview's events end in this branch, so a drag on it does not also pan the viewer.
  if (name == QLatin1String("OverviewCanvas")) {
    switch (pointer.What) {
      case CanvasPointer::Kind::Press:
        OnOverviewPressed(from, pointer);
        break;
      case CanvasPointer::Kind::Move:
        OnOverviewMoved(pointer);
        break;
      case CanvasPointer::Kind::Release:
        OnOverviewReleased(from, pointer);
        break;
      case CanvasPointer::Kind::CaptureLost:
        OnOverviewCaptureLost();
        break;
      case CanvasPointer::Kind::Wheel:
        OnOverviewWheel(pointer);
        break;
      case CanvasPointer::Kind::DoubleTap:
        break;
    }
    return;
  }
  // The picture's own chain: touches go to the pinch before anything else.
  if (&from == cropLayer_) {
    // The hold is updated before the press is dispatched, because OnPanPressed may run later in
    // this same call and must already find the finger in styluses_.
    UpdateStylusHold(pointer);
    switch (pointer.What) {
      case CanvasPointer::Kind::Press:
        OnCropPressed(pointer);
        break;
      case CanvasPointer::Kind::Move:
        OnCropMoved(pointer);
        break;
      case CanvasPointer::Kind::Release:
        OnCropReleased(pointer, true);
        break;
      case CanvasPointer::Kind::CaptureLost:
        OnCropReleased(pointer, false);
        break;
      case CanvasPointer::Kind::Wheel:
        // One wheel event reaches the zoom once, here or in the viewer's chain below.
        if (OnCropWheel(pointer)) return;
        break;
      case CanvasPointer::Kind::DoubleTap:
        OnCropDoubleTapped(pointer);
        return;
    }
    // Only a touch that was handled stops here. Other pointers go on even when handled, and the
    // viewer's handlers decide by their own checks, such as Dragging().
    if (pointer.IsTouch() && pointer.Handled) return;
  }
  // The viewer's chain, which sees events handled above as well.
  switch (pointer.What) {
    case CanvasPointer::Kind::Press:
      OnPanPressed(from, pointer);
      break;
    case CanvasPointer::Kind::Move:
      OnPanMoved(pointer);
      break;
    case CanvasPointer::Kind::Release:
      OnPanReleased(from, pointer);
      break;
    case CanvasPointer::Kind::CaptureLost:
      OnPanCaptureLost();
      break;
    case CanvasPointer::Kind::Wheel:
      OnViewerWheel(pointer);
      break;
    case CanvasPointer::Kind::DoubleTap:
      break;
  }
}

const char* PhotoView::WheelLayerAt(const CanvasPointer& pointer) const {
  const auto over = [this, &pointer](const QQuickItem* item) {
    return item && item->isVisible() && QRectF(QPointF(), item->size()).contains(InItem(item, pointer));
  };
  // Layers are tested by position from the top down. The crop layer counts only where the viewer
  // is under the pointer as well, since a zoomed picture can reach beyond the viewer's edges. The
  // names must match the object names that Route compares.
  if (over(Element("OverviewCanvas"))) return "OverviewCanvas";
  if (over(viewer_) && over(Element("CropLayer"))) return "CropLayer";
  return "ViewerInput";
}

// ---- The wheel ----

bool PhotoView::WheelZoom(CanvasPointer& pointer) {
  if (!(pointer.Modifiers & Qt::ControlModifier)) return false;
  // The event is taken even when it does not yet fill a notch, so that small Ctrl+wheel movements
  // do not scroll in between.
  pointer.Handled = true;
  // Fine-grained wheels send parts of a notch, which add up here. Two deltas of 80 give no step
  // and then one, with 40 left over. Division and remainder both round towards zero, so -150 gives
  // one step out and leaves -30.
  wheelRest_ += pointer.WheelDelta.y();
  const std::int32_t steps = wheelRest_ / kPhotoWheelNotch;
  wheelRest_ %= kPhotoWheelNotch;
  if (steps != 0) ZoomAround([steps](PhotoViewModel& photo) { photo.ZoomBy(steps); }, InViewer(pointer));
  return true;
}

void PhotoView::OnViewerWheel(CanvasPointer& pointer) {
  if (WheelZoom(pointer)) return;
  const QPointF offsets = Offsets();
  const QPoint delta = pointer.WheelDelta;
  // A sideways delta wins over Shift, and Shift turns a vertical delta sideways. Deltas are
  // subtracted as view units, so a delta of 120 lowers the offset by 120.
  if (delta.x() != 0) {
    ScrollTo(offsets.x() - delta.x(), offsets.y());
  } else if (pointer.Modifiers & Qt::ShiftModifier) {
    ScrollTo(offsets.x() - delta.y(), offsets.y());
  } else {
    ScrollTo(offsets.x(), offsets.y() - delta.y());
  }
  pointer.Handled = true;
}

// ---- Panning ----

bool PhotoView::IsPanPress(const CanvasPointer& pointer) const {
  if (!pointer.IsMouse()) return false;
  // The middle and right buttons pan at once; the left one needs Space as well.
  if (pointer.Buttons & (Qt::MiddleButton | Qt::RightButton)) return true;
  return (pointer.Buttons & Qt::LeftButton) && SpaceDown() && SpaceIsOurs();
}

void PhotoView::OnPanPressed(PointerLayer& from, CanvasPointer& pointer) {
  EndZoomEdit(true);
  // The eyedropper has the first say, so a press that it takes cannot also start a pan.
  if (PressEyedropper(from, pointer)) return;
  if (!photo_ || !photo_->HasPicture() || Dragging()) return;
  // One finger outside the picture moves it as a scroll viewer would; fingers and pens on the
  // picture are the canvas's own.
  const bool finger = pointer.IsTouch() && touches_.empty() && styluses_.empty();
  if (!finger && !IsPanPress(pointer)) return;
  // Offsets and pointer are kept as they were at the press, and each move is measured from them,
  // so clamping at an edge adds up no error. The pointer is taken in viewer coordinates, which do
  // not shift as the content scrolls.
  panOffsets_ = Offsets();
  panFrom_ = InViewer(pointer);
  panning_ = true;
  ShowPanCursor(SpaceDown());
  pointer.Handled = true;
}

void PhotoView::OnPanMoved(CanvasPointer& pointer) {
  if (!panning_) return;
  const QPointF at = InViewer(pointer);
  // The picture follows the pointer: pressed at offset 200 and moved from 50 to 80, the offset
  // becomes 170.
  ScrollTo(panOffsets_.x() - (at.x() - panFrom_.x()), panOffsets_.y() - (at.y() - panFrom_.y()));
  pointer.Handled = true;
}

void PhotoView::OnPanReleased(PointerLayer& from, CanvasPointer& pointer) {
  if (ReleaseEyedropper(pointer) || !panning_) return;
  // If giving up the grab reports a lost capture, EndPan has already run by the next line, and its
  // second call changes nothing.
  if (pointer.IsMouse()) from.ungrabMouse();
  EndPan();
  pointer.Handled = true;
}

void PhotoView::OnPanCaptureLost() {
  // A lost capture drops the eyedropper's press without picking a colour.
  eyedropperPress_.reset();
  EndPan();
}

void PhotoView::EndPan() {
  const bool was = panning_;
  panning_ = false;
  if (was) ShowPanCursor(SpaceDown());
}

// ---- The overview ----

void PhotoView::LayoutOverview() {
  QQuickItem* overview = Element("Overview");
  QQuickItem* canvas = Element("OverviewCanvas");
  const PhotoStatePtr state = photo_ ? photo_->Current() : nullptr;
  if (!overview || !canvas || !viewer_ || !state || !photo_->ShowsOverview() || scale_ <= 0) {
    HideOverview();
    return;
  }
  const PhotoSize size = state->Frame.CanvasSize();
  const auto [ow, oh] = PhotoViewModel::OverviewSize(size.Width, size.Height);
  Place(overviewPicture_, 0, 0, ow, oh);
  Place(canvas, canvas->x(), canvas->y(), ow, oh);
  const QPointF offsets = Offsets();
  const double vw = viewer_->width(), vh = viewer_->height();
  const auto [left, width] = PhotoViewModel::OverviewSpan(size.Width, scale_, vw, offsets.x(), kMargin, ow);
  const auto [top, height] = PhotoViewModel::OverviewSpan(size.Height, scale_, vh, offsets.y(), kMargin, oh);
  Place(Element("OverviewViewport"), left, top, width, height);
  // When the viewport frame covers the whole miniature to within 0.01, everything is in view and
  // the overview is hidden.
  if (left < 0.01 && top < 0.01 && width > ow - 0.01 && height > oh - 0.01) {
    HideOverview();
    return;
  }
  overview->setVisible(true);
  // An axis gets extra scroll room when the viewer is shorter than the scaled canvas plus 48. A
  // canvas of 1000 at scale 0.5 gives 548: a viewer of 500 gets the overview's width plus 30, one
  // of 600 gets none.
  const double roomX = PhotoViewModel::Valid(size.Width, scale_, vw, 1) && vw < scale_ * size.Width + 48 ? ow + 30 : 0;
  const double roomY =
      PhotoViewModel::Valid(size.Height, scale_, vh, 1) && vh < scale_ * size.Height + 48 ? oh + 30 : 0;
  SetRoom(roomX, roomY);
}

void PhotoView::HideOverview() {
  if (QQuickItem* overview = Element("Overview")) overview->setVisible(false);
  SetRoom(0, 0);
}

void PhotoView::SetRoom(double x, double y) {
  // The viewer is laid out again only when the room changes, which also ends a layout that leads
  // back here with the same values.
  if (x == roomX_ && y == roomY_) return;
  roomX_ = x;
  roomY_ = y;
  LayoutViewer();
}

void PhotoView::OnOverviewPressed(PointerLayer& from, CanvasPointer& pointer) {
  EndZoomEdit(true);
  const PhotoStatePtr state = photo_ ? photo_->Current() : nullptr;
  if (!state || !(pointer.Buttons & Qt::LeftButton) || overviewDragging_ || !viewer_) return;
  const QPointF q = InItem(&from, pointer);
  QPointF start = Offsets();
  const QQuickItem* viewport = Element("OverviewViewport");
  // A press inside the viewport frame drags from where the view is. A press beside it first
  // centres the view there, and the drag goes on from that place.
  if (viewport && !QRectF(viewport->position(), viewport->size()).contains(q)) {
    const PhotoSize size = state->Frame.CanvasSize();
    start = QPointF(
        PhotoViewModel::OverviewCentre(size.Width, scale_, viewer_->width(), kMargin, from.width(), q.x(), roomX_),
        PhotoViewModel::OverviewCentre(size.Height, scale_, viewer_->height(), kMargin, from.height(), q.y(), roomY_));
    ScrollTo(start.x(), start.y());
  }
  overviewOffsets_ = start;
  overviewFrom_ = q;
  overviewDragging_ = true;
  if (QObject* tip = root_->findChild<QObject*>(QStringLiteral("OverviewToolTip"))) {
    tip->setProperty("visible", false);
    // The tip stays off for the whole drag; OnOverviewCaptureLost turns it on again, and a release
    // goes through it too.
    tip->setProperty("enabled", false);
  }
  pointer.Handled = true;
}

void PhotoView::OnOverviewMoved(CanvasPointer& pointer) {
  const PhotoStatePtr state = photo_ ? photo_->Current() : nullptr;
  QQuickItem* canvas = Element("OverviewCanvas");
  if (!overviewDragging_ || !state || !canvas || !viewer_) return;
  const PhotoSize size = state->Frame.CanvasSize();
  const QPointF at = InItem(canvas, pointer);
  const auto along = [this](double canvasSide, double viewport, double overview, double start, double moved,
                            double room) {
    // An axis without valid sizes stays at its starting offset.
    if (!PhotoViewModel::Valid(canvasSide, scale_, viewport, overview)) return start;
    // Canvas movement for each unit on the overview: a canvas side of 4000 at scale 0.5 shown 200
    // long gives 10, so dragging by 5 scrolls by 50.
    const double k = scale_ * canvasSide / overview;
    return PhotoViewModel::ClampScroll(start + moved * k, scale_ * canvasSide + room, viewport, kMargin);
  };
  ScrollTo(
      along(size.Width, viewer_->width(), canvas->width(), overviewOffsets_.x(), at.x() - overviewFrom_.x(), roomX_),
      along(size.Height, viewer_->height(), canvas->height(), overviewOffsets_.y(), at.y() - overviewFrom_.y(),
            roomY_));
  pointer.Handled = true;
}

void PhotoView::OnOverviewReleased(PointerLayer& from, CanvasPointer& pointer) {
  if (!overviewDragging_) return;
  if (pointer.IsMouse()) from.ungrabMouse();
  OnOverviewCaptureLost();
  pointer.Handled = true;
}

void PhotoView::OnOverviewCaptureLost() {
  overviewDragging_ = false;
  if (QObject* tip = root_->findChild<QObject*>(QStringLiteral("OverviewToolTip"))) tip->setProperty("enabled", true);
}

void PhotoView::OnOverviewWheel(CanvasPointer& pointer) {
  if (WheelZoom(pointer)) return;
  OnViewerWheel(pointer);
}

// ---- Pinching ----

bool PhotoView::PressTouch(CanvasPointer& pointer) {
  // The result tells OnCropPressed that the touch is not for a tool: either the overview is being
  // dragged or more than one finger is down.
  if (overviewDragging_) return true;
  if (std::find(touches_.begin(), touches_.end(), pointer.Id) == touches_.end()) touches_.push_back(pointer.Id);
  const QPointF at = InViewer(pointer);
  if (pinch_.Down(pointer.Id, at.x(), at.y())) {
    // A move to the same place reads the gesture's starting centre without changing it.
    const std::optional<PinchGesture::Result> started = pinch_.Move(pointer.Id, at.x(), at.y());
    // A number or text mark that the first finger placed is taken back.
    if (placementTouch_ && std::find(touches_.begin(), touches_.end(), *placementTouch_) != touches_.end() && photo_) {
      photo_->RetractPlacement(placed_);
    }
    placementTouch_.reset();
    placed_.reset();
    // What the first finger began as a tool, selection, layer or crop drag is dropped before the
    // pinch takes over.
    CancelDrags();
    EndPan();
    if (started && scale_ > 0) {
      pinching_ = true;
      // Scale and picture point are fixed at the start, and MoveTouch works from them instead of
      // adding up small changes.
      pinchScale_ = scale_;
      pinchPoint_ = (QPointF(started->StartCentreX, started->StartCentreY) - PictureOrigin()) / scale_;
    }
  }
  return touches_.size() > 1;
}

bool PhotoView::MoveTouch(CanvasPointer& pointer) {
  const QPointF at = InViewer(pointer);
  const std::optional<PinchGesture::Result> moved = pinch_.Move(pointer.Id, at.x(), at.y());
  if (pinching_ && moved && photo_) {
    // ZoomAround cannot be used here, as it refuses while pinching_ is set. The scroll below uses
    // scale_ as it stands after ZoomTo, which need not be the scale asked for.
    photo_->ZoomTo(pinchScale_ * moved->Scale);
    ScrollTo(scale_ * pinchPoint_.x() + kMargin - moved->CentreX, scale_ * pinchPoint_.y() + kMargin - moved->CentreY);
  }
  return touches_.size() > 1;
}

void PhotoView::LiftTouch(CanvasPointer& pointer) {
  pinch_.Up(pointer.Id);
  // Once the finger that placed a mark lifts, the mark is settled and a later pinch no longer
  // takes it back.
  if (placementTouch_ == pointer.Id) {
    placementTouch_.reset();
    placed_.reset();
  }
  std::erase(touches_, pointer.Id);
  if (touches_.size() < 2) pinching_ = false;
}

}  // namespace pelmorant
