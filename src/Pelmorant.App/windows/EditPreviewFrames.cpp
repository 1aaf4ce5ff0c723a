/*
 * Maps the selected picture's place and the Blur rectangle from frame pixels to the preview layer,
 * and turns drags and number box edits into changes on the view model. An EditPreviewPicture,
 * built afresh from the layer's size and the frame's size, does the mapping each time. A drag runs
 * from pressed through moved to released or capture lost, with dragging_ and blurStart_ marking
 * the two kinds. Moves change only what is shown. Signals tell the bound properties to read the
 * kept values again.
 */
#include "Pelmorant.App/windows/EditPreviewFrames.h"

#include <limits>

#include "Pelmorant.App/controls/HandlerWork.h"
#include "viewmodels/edit/EditOverlayItem.h"
#include "viewmodels/edit/EditPreviewMapping.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// NaN is unequal even to itself, so a list holding it cannot be tested for changes with ==.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

QRectF ToRect(const EditViewBox& box) { return {box.X, box.Y, box.Width, box.Height}; }

// `rect` with side `side` (0 left, 1 top, 2 width, 3 height) set to `value`.
PixelRect WithSide(PixelRect rect, int side, std::int32_t value) {
  switch (side) {
    case 0: rect.X = value; break;
    case 1: rect.Y = value; break;
    case 2: rect.Width = value; break;
    case 3: rect.Height = value; break;
    default: break;
  }
  return rect;
}

// Wraps the Task<bool> in a Task<>, dropping its result. The parameter keeps the view model alive
// until the blur has ended.
Task<> ApplyBlurAsync(std::shared_ptr<MainViewModel> viewModel) {
  Task<bool> applying = viewModel->ApplyEditBlurAsync();
  co_await std::move(applying);
}

}  // namespace

void EditPreviewFrames::Attach(std::shared_ptr<MainViewModel> viewModel) {
  viewModel_ = std::move(viewModel);
  // Drags begun with the former view model are dropped, so a late release cannot hand their
  // rectangle to the new one.
  dragging_ = false;
  blurStart_.reset();
  PositionEditOverlayFrame(std::nullopt);
  ShowViewModelBlurRect();
  emit overlayValuesChanged();
}

void EditPreviewFrames::OnViewModelChanged(std::string_view name) {
  // An empty name is treated as a change of every property.
  const bool all = name.empty();
  if ((all || name == "EditBlurRect" || name == "EditBlurAreaOn" || name == "EditBlurFrame") && !blurStart_) {
    ShowViewModelBlurRect();
  }
  if ((all || name == "EditSelectedOverlay" || name == "EditShowsPreview") && !dragging_) {
    PositionEditOverlayFrame(std::nullopt);
  }
  // Not held back during a drag: the boxes show the picture's stored values, which the drag leaves
  // alone until its release.
  if (all || name == "EditSelectedOverlay") emit overlayValuesChanged();
}

QList<double> EditPreviewFrames::OverlayValues() const {
  const std::shared_ptr<EditOverlayItem> overlay = viewModel_ ? viewModel_->EditSelectedOverlay() : nullptr;
  if (!overlay) return {100, 0, 0, 1, 1};
  return {overlay->OpacityPercent, overlay->X(), overlay->Y(), overlay->Width(), overlay->Height()};
}

void EditPreviewFrames::OnHostSizeChanged(double width, double height) {
  hostWidth_ = width;
  hostHeight_ = height;
  PositionEditOverlayFrame(std::nullopt);
  ShowViewModelBlurRect();
}

// ---- The picture's frame ----

void EditPreviewFrames::PositionEditOverlayFrame(const std::optional<PixelRect>& rect) {
  const std::shared_ptr<EditOverlayItem> overlay =
      viewModel_ && viewModel_->EditShowsPreview() ? viewModel_->EditSelectedOverlay() : nullptr;
  const std::optional<EditPreviewPicture> picture =
      overlay ? std::optional(EditPreviewPicture(hostWidth_, hostHeight_, overlay->Frame)) : std::nullopt;
  const bool visible = picture && picture->LaidOut();
  // While hidden, the frame keeps its last box, so hiding it changes only the visibility and
  // hiding it again emits nothing.
  const QRectF box = visible ? ToRect(picture->Show(rect.value_or(overlay->Place))) : overlayBox_;
  if (visible == overlayVisible_ && box == overlayBox_) return;
  overlayVisible_ = visible;
  overlayBox_ = box;
  emit overlayChanged();
}

bool EditPreviewFrames::OnEditOverlayPressed(double x, double y) {
  const std::shared_ptr<EditOverlayItem> overlay = viewModel_ ? viewModel_->EditSelectedOverlay() : nullptr;
  if (!overlay || !overlayVisible_) return false;
  // The handle is found relative to the frame's own corner: a press at (130, 70) on a box at (100,
  // 50) is passed on as (30, 20).
  handle_ = EditOverlayHandleAt(x - overlayBox_.x(), y - overlayBox_.y(), overlayBox_.width(), overlayBox_.height());
  dragging_ = true;
  dragStart_ = QPointF(x, y);
  startRect_ = overlay->Place;
  // A release without any move hands over this rectangle, which is the unchanged place.
  currentRect_ = overlay->Place;
  return true;
}

void EditPreviewFrames::OnEditOverlayMoved(double x, double y) {
  if (!dragging_ || !viewModel_) return;
  const std::shared_ptr<EditOverlayItem> overlay = viewModel_->EditSelectedOverlay();
  if (!overlay) return;
  const EditPreviewPicture picture(hostWidth_, hostHeight_, overlay->Frame);
  // Each move is worked out from the start of the drag and not from the move before, so rounding
  // cannot add up. With a press at (40, 40) and the pointer now at (55, 30), the offset is 15 and
  // -10, whatever points came between.
  currentRect_ = DragEditOverlay(startRect_, handle_, x - dragStart_.x(), y - dragStart_.y(), picture);
  PositionEditOverlayFrame(currentRect_);
}

void EditPreviewFrames::OnEditOverlayReleased() {
  if (!dragging_) return;
  // Cleared before the change is handed over, because OnViewModelChanged does not place the frame
  // while dragging_ is set. The frame is then put on the stored place, which may differ from the
  // dragged rectangle.
  dragging_ = false;
  if (viewModel_) viewModel_->MoveEditOverlay(currentRect_);
  PositionEditOverlayFrame(std::nullopt);
}

void EditPreviewFrames::OnEditOverlayCaptureLost() {
  // With the flag cleared, a release that still follows returns early, so currentRect_ is not
  // handed over.
  dragging_ = false;
  PositionEditOverlayFrame(std::nullopt);
}

void EditPreviewFrames::OnEditOverlayBoxChanged(int box, double value) {
  if (!viewModel_) return;
  const std::shared_ptr<EditOverlayItem> overlay = viewModel_->EditSelectedOverlay();
  if (!overlay) return;
  if (const std::optional<std::int32_t> number = EditBoxValue(value)) {
    if (box == 0) {
      viewModel_->SetEditOverlayOpacity(*number);
    } else {
      // Box 0 is the opacity, so the box numbers are one ahead of WithSide's: box 3, the width,
      // becomes side 2. The other three sides are passed on as they stand.
      viewModel_->MoveEditOverlay(WithSide(overlay->Place, box - 1, *number));
    }
  }
  // The box shows what the project holds: a cleared, fractional, refused or clamped value too.
  emit overlayValuesChanged();
}

// ---- The Blur area ----

void EditPreviewFrames::ShowViewModelBlurRect() { ShowEditBlurRect(viewModel_ ? viewModel_->EditBlurRect() : std::nullopt); }

void EditPreviewFrames::ShowEditBlurRect(const std::optional<PixelRect>& rect) {
  const EditPreviewPicture picture(hostWidth_, hostHeight_,
                                   viewModel_ ? viewModel_->EditBlurFrame() : PixelSize{});
  blurVisible_ = viewModel_ && viewModel_->EditBlurAreaOn() && rect && picture.LaidOut();
  if (blurVisible_) blurBox_ = ToRect(picture.Show(*rect));
  // The number boxes need only a rectangle. They are filled even while the tool is off or the
  // layer has no size, when the frame itself stays hidden.
  blurValues_ = rect ? QList<double>{double(rect->X), double(rect->Y), double(rect->Width), double(rect->Height)}
                     : QList<double>{kEmpty, kEmpty, kEmpty, kEmpty};
  emit blurChanged();
}

// Needs both viewModel_ and blurStart_ to be set, since it dereferences them unchecked; both
// callers test them first. The start is kept in frame pixels, so it stays on the same spot of the
// picture if the layer is resized while drawing.
PixelRect EditPreviewFrames::BlurDragTo(double x, double y) const {
  const EditPreviewPicture picture(hostWidth_, hostHeight_, viewModel_->EditBlurFrame());
  return EditBlurDrag(*blurStart_, picture.ToEditFrame(x, y));
}

bool EditPreviewFrames::OnEditBlurPressed(double x, double y) {
  if (!viewModel_ || !viewModel_->EditBlurAreaOn() || viewModel_->EditBlurring()) return false;
  const EditPreviewPicture picture(hostWidth_, hostHeight_, viewModel_->EditBlurFrame());
  // Without a laid-out picture the pointer's position cannot be turned into frame pixels.
  if (!picture.LaidOut()) return false;
  blurStart_ = picture.ToEditFrame(x, y);
  return true;
}

void EditPreviewFrames::OnEditBlurMoved(double x, double y) {
  if (blurStart_ && viewModel_) ShowEditBlurRect(BlurDragTo(x, y));
}

void EditPreviewFrames::OnEditBlurReleased(double x, double y) {
  if (!blurStart_ || !viewModel_) return;
  // The order matters. BlurDragTo reads blurStart_, so it runs before the reset, and the reset
  // comes before SetEditBlurRect because OnViewModelChanged ignores Blur notices while blurStart_
  // is set.
  const PixelRect rect = BlurDragTo(x, y);
  blurStart_.reset();
  viewModel_->SetEditBlurRect(rect);
}

void EditPreviewFrames::OnEditBlurCaptureLost() {
  blurStart_.reset();
  // The drawn rectangle was only shown and never stored, so showing the view model's own one
  // undoes it.
  ShowViewModelBlurRect();
}

void EditPreviewFrames::OnEditBlurBoxChanged(int side, double value) {
  const std::optional<std::int32_t> number = EditBoxValue(value);
  if (viewModel_ && viewModel_->EditBlurAreaOn() && number) {
    // With no rectangle yet, the edit starts from a default PixelRect and sets just the one side.
    viewModel_->SetEditBlurRect(WithSide(viewModel_->EditBlurRect().value_or(PixelRect{}), side, *number));
  }
  // A box left empty shows the rectangle's side again.
  emit blurChanged();
}

void EditPreviewFrames::OnEditBlurAreaClick() const {
  if (viewModel_) viewModel_->StartEditBlurArea();
}

void EditPreviewFrames::OnEditBlurApplyClick() const {
  if (viewModel_) StartHandlerWork(viewModel_, "Blurring an area", ApplyBlurAsync(viewModel_));
}

void EditPreviewFrames::OnEditBlurCancelAreaClick() const {
  if (viewModel_) viewModel_->CancelEditBlurArea();
}

void EditPreviewFrames::OnEditBlurCancelClick() const {
  if (viewModel_) viewModel_->CancelEditBlur();
}

}  // namespace pelmorant
