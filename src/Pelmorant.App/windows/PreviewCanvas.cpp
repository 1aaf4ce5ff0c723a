/*
 * Turns pointer and key events on the preview into overlay moves, nudges and strokes on the view
 * model. A drag runs from press through moves to release or lost capture, with the view model told
 * of its start and end. A stroke gathers points locally and is handed over whole when it finishes,
 * while its line stays on screen until that work completes. Drag and stroke keep separate state,
 * and sizes are asked of the surface when needed, so a resize is picked up at the next call.
 */
#include "Pelmorant.App/windows/PreviewCanvas.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "Pelmorant.App/bindings/Conv.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "model/ink/InkColor.h"
#include "model/ink/ScreenInk.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/overlays/OverlayGeometry.h"

namespace pelmorant {
namespace {

// A tag's handle: a member's exact name or its number.
std::optional<DragHandle> HandleOf(const QString& tag) {
  // Names are tried first and match case-sensitively; anything else must parse as a number that is
  // a member of the enum, or there is no handle.
  for (const auto& [member, name] : EnumMembers<DragHandle>::All) {
    if (tag == QLatin1String(name.data(), static_cast<qsizetype>(name.size()))) return member;
  }
  bool isNumber = false;
  const int number = tag.toInt(&isNumber);
  if (!isNumber || !IsEnumMember(static_cast<DragHandle>(number))) return std::nullopt;
  return static_cast<DragHandle>(number);
}

// The arrow key's step, or none for another key.
std::optional<std::pair<int, int>> ArrowStep(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left:
      return std::pair(-1, 0);
    case Qt::Key_Up:
      return std::pair(0, -1);
    case Qt::Key_Right:
      return std::pair(1, 0);
    case Qt::Key_Down:
      return std::pair(0, 1);
    default:
      return std::nullopt;
  }
}

}  // namespace

void PreviewCanvas::Attach(std::shared_ptr<MainViewModel> viewModel) {
  viewModel_ = std::move(viewModel);
  UpdateSelectionBox();
}

void PreviewCanvas::SetOnOverlaysTab(bool shown) {
  onOverlaysTab_ = shown;
  UpdateSelectionBox();
}

void PreviewCanvas::UpdateSelectionBox() {
  const std::optional<PixelRect> rect =
      viewModel_ && onOverlaysTab_ ? viewModel_->SelectedOverlayRect() : std::optional<PixelRect>();
  QRectF box;
  QRectF corners;
  if (rect) {
    const QSizeF surface = surface_();
    const std::array<double, 4> shown = OverlayGeometry::ToPreview(*rect, surface.width(), surface.height());
    corners = QRectF(shown[0], shown[1], shown[2], shown[3]);
    // Only the box is widened to stay visible: an overlay shown 0.5 wide and 40 high gets a 2 x 40
    // box, while the corners keep the 0.5.
    box = QRectF(shown[0], shown[1], std::max(shown[2], 2.0), std::max(shown[3], 2.0));
  }
  // Unchanged geometry emits nothing, so this can be called freely.
  if (rect.has_value() == boxVisible_ && box == box_ && corners == corners_) return;
  boxVisible_ = rect.has_value();
  box_ = box;
  corners_ = corners;
  emit boxChanged();
}

// ---- Drags ----

bool PreviewCanvas::OnDragPressed(const QString& tag, int buttons, double x, double y) {
  if (!viewModel_ || !(buttons & Qt::LeftButton)) return false;
  const std::optional<DragHandle> handle = HandleOf(tag);
  if (!handle) return false;
  dragging_ = true;
  handle_ = *handle;
  // Kept for the whole drag: each move sends the total offset from here, not the step since the
  // last move. A press at 100 followed by moves to 110 and 130 sends 10, then 30.
  dragStart_ = QPointF(x, y);
  viewModel_->BeginDrag();
  return true;
}

bool PreviewCanvas::OnDragMoved(double x, double y) {
  if (!dragging_ || !viewModel_) return false;
  const QSizeF surface = surface_();
  viewModel_->DragSelectedOverlay(handle_, x - dragStart_.x(), y - dragStart_.y(), surface.width(), surface.height());
  return true;
}

void PreviewCanvas::OnDragReleased() { OnDragCaptureLost(); }

void PreviewCanvas::OnDragCaptureLost() {
  dragging_ = false;
  if (viewModel_) viewModel_->EndDrag();
}

// An Escape that ended no drawing is no arrow key either, so it returns false and stays unused.
// Arrows need a visible box, which means a selected overlay on the Overlays tab as of the last
// UpdateSelectionBox.
bool PreviewCanvas::OnPreviewKeyDown(int qtKey, int modifiers) {
  if (qtKey == Qt::Key_Escape && stopDrawing_ && stopDrawing_()) return true;
  const std::optional<std::pair<int, int>> step = ArrowStep(qtKey);
  if (!step || !viewModel_ || !boxVisible_) return false;
  return viewModel_->NudgeSelectedOverlay(step->first, step->second, (modifiers & Qt::ShiftModifier) != 0);
}

// ---- Strokes ----

bool PreviewCanvas::OnDrawPressed(int buttons, double x, double y) {
  if (drawing_ || !viewModel_ || !(buttons & (Qt::LeftButton | Qt::RightButton))) return false;
  drawing_ = true;
  // With both buttons down the left one wins and the stroke draws.
  erasing_ = !(buttons & Qt::LeftButton);
  // Numbers the stroke, so that an earlier one finishing late in HandOverAsync can't clear this
  // one's line.
  ++strokes_;
  stroke_.clear();
  line_.clear();
  if (!erasing_) {
    strokeColor_ = ArgbBrush(ScreenInk::Argb(static_cast<InkColor>(viewModel_->DrawColorIndex())));
    // Scales the pen from frame units to the surface: on a surface half kFrameWidth wide, the line
    // is half the pen width.
    strokeWidth_ = surface_().width() * viewModel_->DrawPenWidth() / OverlayGeometry::kFrameWidth;
  }
  AddDrawPoint({x, y});
  // An eraser's point emits nothing in AddDrawPoint, so this signal is what removes a previous
  // line still on screen.
  emit strokeChanged();
  return true;
}

void PreviewCanvas::AddDrawPoint(PreviewPoint point) {
  if (!stroke_.empty() && stroke_.back().X == point.X && stroke_.back().Y == point.Y) return;
  stroke_.push_back(point);
  if (erasing_) return;
  line_.push_back(QPointF(point.X, point.Y));
  emit strokeChanged();
}

bool PreviewCanvas::OnDrawMoved(double x, double y) {
  if (!drawing_) return false;
  AddDrawPoint({x, y});
  return true;
}

bool PreviewCanvas::OnDrawReleased(double x, double y) {
  if (!drawing_) return false;
  AddDrawPoint({x, y});
  FinishDrawStroke();
  return true;
}

void PreviewCanvas::OnDrawCaptureLost() {
  // After a normal release drawing_ is already false, so a capture loss that follows doesn't hand
  // the stroke over twice.
  if (drawing_) FinishDrawStroke();
}

void PreviewCanvas::FinishDrawStroke() {
  drawing_ = false;
  if (!viewModel_) return;
  // Takes the points and leaves stroke_ empty for the next press; line_ is left alone so the
  // stroke stays visible meanwhile.
  std::vector<PreviewPoint> points = std::exchange(stroke_, {});
  StartHandlerWork(viewModel_, erasing_ ? "Erasing strokes" : "Drawing a stroke",
                   HandOverAsync(viewModel_, std::move(points), erasing_, surface_(), strokes_));
}

// Takes everything by value because the canvas may be gone, or on another stroke, when the work
// completes. After the wait alive must be tested first, since strokes_ is a member.
Task<> PreviewCanvas::HandOverAsync(std::shared_ptr<MainViewModel> viewModel, std::vector<PreviewPoint> points,
                                    bool erasing, QSizeF surface, std::uint64_t stroke) {
  const std::weak_ptr<bool> alive = alive_;
  Task<> handing = erasing ? viewModel->EraseOverlayStrokesAsync(std::move(points), surface.width(), surface.height())
                           : viewModel->AddOverlayStrokeAsync(std::move(points), surface.width(), surface.height());
  co_await std::move(handing);
  if (!alive.expired() && stroke == strokes_) ClearLine();
}

void PreviewCanvas::ClearLine() {
  if (line_.isEmpty()) return;
  line_.clear();
  emit strokeChanged();
}

}  // namespace pelmorant
