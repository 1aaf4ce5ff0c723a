// What the pointer, the wheel and the keys mean on the timeline, and where they act.
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/EditTimelineView.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Qt gives wheel turns in eighths of a degree; 120 is one notch of a common wheel.
constexpr double kWheelNotch = 120;
constexpr double kZoomStep = 1.25;

TimelinePoint PointOf(const QPointF& p) { return {p.x(), p.y()}; }

bool CtrlIn(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ControlModifier; }

}  // namespace

// Asks for the keyboard's present state instead of an event's modifiers, because footage drags
// arrive here as bare coordinates without an event.
bool EditTimelineView::AltDown() const { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

// ---- Pointer ----

void EditTimelineView::mousePressEvent(QMouseEvent* event) {
  const auto viewModel = viewModel_.lock();
  if (!viewModel || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  OnPressed(*event, *viewModel);
}

// Decides what a press starts: a scrub on the ruler, a trim on a segment's edge, a move on the
// rest of a segment. The drag is only noted here; the move and release handlers act on it.
void EditTimelineView::OnPressed(QMouseEvent& event, MainViewModel& viewModel) {
  forceActiveFocus(Qt::MouseFocusReason);
  event.accept();
  const TimelinePoint p = PointOf(event.position());
  const TimelineHit hit = HitTestTimeline(layout_, scale_, p.X, p.Y);
  switch (hit.Spot) {
    case TimelineSpot::Ruler:
      scrubbing_ = true;
      // Keeps a Flickable around the timeline from taking over the drag to scroll.
      setKeepMouseGrab(true);
      viewModel.SeekEditPreview(TimeAt(p.X));
      return;
    case TimelineSpot::Segment:
    case TimelineSpot::Row:
      break;
    case TimelineSpot::Elsewhere:
      viewModel.SelectEditSegment(std::nullopt);
      return;
  }
  // Copies: selecting refills the rows the hit points into.
  const std::optional<EditSegmentItem> segment =
      hit.Segment ? std::optional<EditSegmentItem>(*hit.Segment) : std::nullopt;
  const std::shared_ptr<const EditTrackItem> track = hit.Row->Track;
  // Ctrl only toggles a segment in the selection and never starts a drag; on the empty part of a
  // row it leaves the selection as it is.
  if (CtrlIn(event.modifiers())) {
    if (segment) viewModel.ToggleEditSegment(segment->Id);
    return;
  }
  viewModel.SelectEditSegment(segment ? std::optional<std::string>(segment->Id) : std::nullopt);
  if (!segment) return;
  // The grip is the distance from the edge or start to the pointer, taken off again on each move
  // so the segment does not jump to the pointer. Pressing at 9.9 on an end at 10 gives a grip of
  // -0.1; with the pointer at 12 the end is asked for at 12.1.
  if (hit.Edge) {
    edgeDrag_ =
        EditEdgeDrag{segment->Id, *hit.Edge,
                     scale_.FreeTimeAt(p.X) - (*hit.Edge == TrimEdge::End ? segment->End() : segment->Start), p, false};
  } else {
    segmentDrag_ = EditSegmentDrag{segment->Id, track->Id, scale_.FreeTimeAt(p.X) - segment->Start, p, false};
  }
  setKeepMouseGrab(true);
}

// Where the pointer is over no track, the segment stays on the track it was dragged from.
std::string EditTimelineView::MoveTrack(const EditSegmentDrag& drag, double y) const {
  const std::shared_ptr<const EditTrackItem> track = TrackAt(y);
  return track ? track->Id : drag.TrackId;
}

void EditTimelineView::mouseMoveEvent(QMouseEvent* event) {
  const auto viewModel = viewModel_.lock();
  const TimelinePoint p = PointOf(event->position());
  if (segmentDrag_ && viewModel) {
    // A small shake during a click moves nothing. Once past the threshold, Moving stays set, so
    // the drag goes on even if the pointer returns to where it began.
    if (!segmentDrag_->Moving && !PastDragThreshold(segmentDrag_->From, p)) return;
    segmentDrag_->Moving = true;
    ShowGhosts(viewModel->EditMoveTarget(segmentDrag_->SegmentId, MoveTrack(*segmentDrag_, p.Y),
                                         scale_.FreeTimeAt(p.X) - segmentDrag_->Grip, scale_.SnapWithin(AltDown())));
    return;
  }
  if (edgeDrag_ && viewModel) {
    if (!edgeDrag_->Moving && !PastDragThreshold(edgeDrag_->From, p)) return;
    edgeDrag_->Moving = true;
    ShowGhosts(viewModel->EditTrimTarget(edgeDrag_->SegmentId, edgeDrag_->Edge,
                                         scale_.FreeTimeAt(p.X) - edgeDrag_->Grip, scale_.SnapWithin(AltDown())));
    return;
  }
  if (scrubbing_ && viewModel) viewModel->SeekEditPreview(TimeAt(p.X));
}

void EditTimelineView::mouseReleaseEvent(QMouseEvent* event) {
  const auto viewModel = viewModel_.lock();
  const TimelinePoint p = PointOf(event->position());
  setKeepMouseGrab(false);
  // The drag is taken out of its field before the view model is called, so nothing that runs
  // during the edit still sees a drag in progress. The target is worked out again from the release
  // point, and a press that never passed the threshold edits nothing.
  if (const std::optional<EditSegmentDrag> drag = std::exchange(segmentDrag_, std::nullopt)) {
    ClearGhosts();
    if (drag->Moving && viewModel) {
      viewModel->MoveEditSegment(drag->SegmentId, MoveTrack(*drag, p.Y), scale_.FreeTimeAt(p.X) - drag->Grip,
                                 scale_.SnapWithin(AltDown()));
    }
  } else if (const std::optional<EditEdgeDrag> trim = std::exchange(edgeDrag_, std::nullopt)) {
    ClearGhosts();
    if (trim->Moving && viewModel) {
      viewModel->TrimEditSegment(trim->SegmentId, trim->Edge, scale_.FreeTimeAt(p.X) - trim->Grip,
                                 scale_.SnapWithin(AltDown()));
    }
  } else if (scrubbing_ && viewModel) {
    scrubbing_ = false;
    viewModel->SeekEditPreview(TimeAt(p.X));
  }
  ShowHoverCursor(p);
}

// The grab can be lost without a release, as when another item takes it: the drag is then dropped
// with no edit made.
void EditTimelineView::mouseUngrabEvent() {
  scrubbing_ = false;
  segmentDrag_.reset();
  edgeDrag_.reset();
  setKeepMouseGrab(false);
  ClearGhosts();
}

void EditTimelineView::hoverMoveEvent(QHoverEvent* event) {
  const TimelinePoint p = PointOf(event->position());
  ShowHoverCursor(p);
  UpdateToolTip(p);
  // Left unaccepted so that items beneath the timeline can have the hover too.
  event->ignore();
}

void EditTimelineView::hoverLeaveEvent(QHoverEvent* event) {
  UpdateToolTip({-1, -1});
  event->ignore();
}

// The sizing cursor shows only over a segment's edge with no drag under way. The last state is
// remembered, so the cursor is set only when it changes.
void EditTimelineView::ShowHoverCursor(TimelinePoint p) {
  bool sizing = false;
  if (!segmentDrag_ && !edgeDrag_ && !scrubbing_) {
    const TimelineHit hit = HitTestTimeline(layout_, scale_, p.X, p.Y);
    sizing = hit.Spot == TimelineSpot::Segment && hit.Edge;
  }
  if (sizing == sizingCursor_) return;
  sizingCursor_ = sizing;
  if (sizing) {
    setCursor(Qt::SizeHorCursor);
  } else {
    unsetCursor();
  }
}

void EditTimelineView::UpdateToolTip(TimelinePoint p) {
  QString text;
  QPointF at;
  if (const TimelineBlock* block = layout_.BlockAt(p.X, p.Y)) {
    // The last 16 units of a linked segment's block count as its link icon: with the right side at
    // 200, that is from x 184 on.
    const bool overLink = block->Segment->IsLinked && p.X >= block->Box.Right() - 4 - 12;
    text = overLink ? QStringLiteral("Linked") : QString::fromStdString(block->Segment->AccessibleName());
    at = QPointF(p.X, block->Box.Bottom());
  }
  // While a tip shows, its point follows the pointer sideways but keeps to the block's bottom, so
  // moving straight up or down within a block signals nothing. With no text, the point does not
  // matter.
  if (text == toolTip_ && (text.isEmpty() || at == toolTipPoint_)) return;
  toolTip_ = text;
  toolTipPoint_ = at;
  emit toolTipChanged();
}

// ---- Wheel ----

QQuickItem* EditTimelineView::ScrollViewer() const {
  // Finds the nearest Flickable around the timeline by class name; the wheel handler then reaches
  // it through its properties alone.
  for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
    if (item->inherits("QQuickFlickable")) return item;
  }
  return nullptr;
}

void EditTimelineView::wheelEvent(QWheelEvent* event) {
  const auto viewModel = viewModel_.lock();
  if (!viewModel) {
    event->ignore();
    return;
  }
  event->accept();
  const QPoint angle = event->angleDelta();
  const bool horizontal = angle.y() == 0 && angle.x() != 0;
  const double delta = horizontal ? angle.x() : angle.y();
  const double notches = delta / kWheelNotch;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (modifiers & Qt::ShiftModifier) {
    QQuickItem* viewer = ScrollViewer();
    if (!viewer) return;
    // The furthest the rows can scroll. With content 500 high in a view of 300 it is 200, so a
    // turn of -120 from 150 stops at 200 and not 270. Content shorter than the view gives a
    // negative extent, which is raised to 0 to keep the clamp's range valid.
    const double extent = viewer->property("contentHeight").toDouble() - viewer->property("height").toDouble();
    const double offset = viewer->property("contentY").toDouble() - delta;
    viewer->setProperty("contentY", std::clamp(offset, 0.0, std::max(0.0, extent)));
    return;
  }
  if (CtrlIn(modifiers)) {
    // A power makes turns add up and undo each other: one notch zooms by 1.25, two by 1.5625, one
    // back by 0.8. The anchor is measured from the end of the row headers, and a pointer over the
    // headers counts as 0.
    viewModel->ZoomEditTimeline(std::pow(kZoomStep, notches),
                                std::max(0.0, event->position().x() - EditTimelineScale::kHeaderWidth), scale_.Width);
    return;
  }
  // A tenth of the scale's width per notch: at a width of 800, a vertical notch of +120 scrolls by
  // -80.
  viewModel->ScrollEditTimeline(scale_.Width * (horizontal ? notches : -notches) / 10, scale_.Width);
}

// ---- Keys ----

bool EditTimelineView::IsTimelineKey(const QKeyEvent& event) const {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const bool ctrl = CtrlIn(modifiers);
  const bool alt = modifiers & Qt::AltModifier;
  switch (event.key()) {
    case Qt::Key_Space:
      return true;
    case Qt::Key_Z:
    case Qt::Key_Y:
      return ctrl;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_S:
    case Qt::Key_J:
    case Qt::Key_Delete:
      return !ctrl && !alt;
    case Qt::Key_L:
      return ctrl && !alt;
    default:
      return false;
  }
}

bool EditTimelineView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // The timeline's keys reach it before the window's shortcuts while it has the focus.
    auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt send the key on as an ordinary press, which keyPressEvent
    // handles.
    if (!viewModel_.expired() && IsTimelineKey(*key)) {
      key->accept();
      return true;
    }
  }
  return QQuickPaintedItem::event(event);
}

void EditTimelineView::keyPressEvent(QKeyEvent* event) {
  const auto viewModel = viewModel_.lock();
  if (!viewModel || !IsTimelineKey(*event) || !OnKey(*event, *viewModel)) {
    event->ignore();
    return;
  }
  event->accept();
}

// Expects a key that IsTimelineKey has let through; the result tells whether the press was used
// up.
bool EditTimelineView::OnKey(const QKeyEvent& event, MainViewModel& viewModel) {
  const bool shift = event.modifiers() & Qt::ShiftModifier;
  switch (event.key()) {
    case Qt::Key_Space:
      viewModel.Log("Edit focus: Space reached the timeline");
      viewModel.ToggleEditPlayback();
      return true;
    case Qt::Key_Z:
    case Qt::Key_Y:
      viewModel.StepEdit(event.key() == Qt::Key_Z);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
      viewModel.NudgeEditPlayhead(event.key() == Qt::Key_Left ? -1 : 1, shift);
      Announce(viewModel.EditTimeText());
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      // With no segment to go to, nothing is announced, but the key still counts as handled.
      if (const auto segment = viewModel.SelectNextEditSegment(event.key() == Qt::Key_Up ? -1 : 1, shift)) {
        Announce(segment->AccessibleName());
      }
      return true;
    case Qt::Key_S:
      SplitAtPlayhead();
      return true;
    case Qt::Key_J:
      JoinSelection();
      return true;
    case Qt::Key_Delete:
      DeleteSelection();
      return true;
    case Qt::Key_L:
      if (shift) {
        UnlinkSelection();
      } else {
        LinkSelection();
      }
      return true;
    default:
      return false;
  }
}

// ---- Footage drops ----

void EditTimelineView::SetDraggedFootage(QObject* footage) {
  if (draggedFootage_ == footage) return;
  draggedFootage_ = footage;
  emit DraggedFootageChanged();
}

std::shared_ptr<EditFootageItem> EditTimelineView::DraggedFootageItem() const {
  return BoundItemOf<EditFootageItem>(draggedFootage_.data());
}

// Gathers what a drop at this point would mean, for both the hover and the drop itself. There is
// none over the ruler or without footage; a point over no track still gives a drop, with an empty
// track id. The result owns the view model and the footage, so both last through its use.
std::optional<EditTimelineView::FootageDrop> EditTimelineView::FootageDropAt(double x, double y) const {
  std::shared_ptr<MainViewModel> viewModel = viewModel_.lock();
  std::shared_ptr<EditFootageItem> footage = DraggedFootageItem();
  if (!footage || !viewModel || y < EditTimelineMetrics::kRulerHeight) return std::nullopt;
  const std::shared_ptr<const EditTrackItem> track = TrackAt(y);
  return FootageDrop{std::move(viewModel), std::move(footage),
                     track ? std::optional<std::string>(track->Id) : std::nullopt, scale_.FreeTimeAt(x),
                     scale_.SnapWithin(AltDown())};
}

bool EditTimelineView::OnFootageDragOver(double x, double y) {
  const std::optional<FootageDrop> drop = FootageDropAt(x, y);
  if (!drop) {
    // Clears the ghosts and caption left from an earlier point where a drop was possible.
    OnFootageDragLeave();
    return false;
  }
  const EditDropTarget target =
      drop->ViewModel->EditPlaceTarget(*drop->Footage, drop->TrackId, drop->Start, drop->Snap);
  ShowGhosts(target);
  SetDropCaption(target.Allowed ? QStringLiteral("Place here") : QStringLiteral("Cannot place here"), {x, y});
  return target.Allowed;
}

void EditTimelineView::OnFootageDragLeave() {
  ClearGhosts();
  SetDropCaption({}, {});
}

bool EditTimelineView::OnFootageDrop(double x, double y) {
  // The hover's marks go first, whether or not the placing succeeds; the drop is then worked out
  // afresh from its own point.
  OnFootageDragLeave();
  const std::optional<FootageDrop> drop = FootageDropAt(x, y);
  return drop && drop->ViewModel->PlaceEditFootageAt(*drop->Footage, drop->TrackId, drop->Start, drop->Snap);
}

void EditTimelineView::SetDropCaption(const QString& caption, QPointF point) {
  if (caption == dropCaption_ && point == dropPoint_) return;
  dropCaption_ = caption;
  dropPoint_ = point;
  emit dropCaptionChanged();
}

}  // namespace pelmorant
