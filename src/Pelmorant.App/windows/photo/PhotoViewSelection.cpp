// The photo canvas's layers and crop: Ctrl+click and the marquee, moving a multi-selection,
// moving, resizing and turning the selected layer by its handles, dragging the crop by its
// corners or inside, the straightening ruler, the crop shape and the layer and frame buttons.
#include <QQuickItem>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "model/core/EnumMembers.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// How near a handle a press grabs it, in view units.
constexpr double kPhotoHandleReach = 16;
// How far a press on a group member moves before it drags the group, in view units.
constexpr double kPhotoGroupSlop = 8;

}  // namespace

// ---- Selection and the marquee ----

bool PhotoView::PressSelection(QPointF p, bool ctrl) {
  if (photo_->Tool() != PhotoTool::None || scale_ <= 0) return false;
  const QPointF at = p / scale_;
  if (ctrl) {
    if (!photo_->ToggleSelectionAt(at.x(), at.y())) StartMarquee(p, true);
    return true;
  }
  if (!photo_->GroupAt(at.x(), at.y())) return false;
  groupDragging_ = true;
  groupMoved_ = false;
  groupFrom_ = p;
  return true;
}

void PhotoView::StartMarquee(QPointF p, bool adding) {
  marquee_ = true;
  marqueeAdding_ = adding;
  marqueeStart_ = p;
  marqueeEnd_ = p;
  LayoutMarquee();
}

void PhotoView::LayoutMarquee() {
  if (!marqueeItem_) return;
  Place(marqueeItem_, std::min(marqueeStart_.x(), marqueeEnd_.x()), std::min(marqueeStart_.y(), marqueeEnd_.y()),
        std::abs(marqueeEnd_.x() - marqueeStart_.x()), std::abs(marqueeEnd_.y() - marqueeStart_.y()));
  marqueeItem_->setVisible(true);
}

bool PhotoView::MoveSelection(QPointF p) {
  if (marquee_) {
    marqueeEnd_ = p;
    LayoutMarquee();
    return true;
  }
  if (!groupDragging_) return false;
  const QPointF d = p - groupFrom_;
  if (!groupMoved_ && std::abs(d.x()) <= kPhotoGroupSlop && std::abs(d.y()) <= kPhotoGroupSlop) return true;
  groupMoved_ = true;
  photo_->PreviewGroupMove(d.x() / scale_, d.y() / scale_);
  return true;
}

void PhotoView::EndSelection(bool commit) {
  const double s = scale_;
  if (marquee_) {
    marquee_ = false;
    if (marqueeItem_) marqueeItem_->setVisible(false);
    // The corners go in the order they were dragged.
    if (commit && s > 0) {
      photo_->SelectInMarquee(marqueeStart_.x() / s, marqueeStart_.y() / s, marqueeEnd_.x() / s, marqueeEnd_.y() / s,
                              marqueeAdding_);
    }
  }
  if (!groupDragging_) return;
  groupDragging_ = false;
  if (commit && s > 0 && !groupMoved_) {
    // A click on a member selects just that layer.
    photo_->CancelDrag();
    photo_->SelectPastedAt(groupFrom_.x() / s, groupFrom_.y() / s);
  } else if (groupMoved_) {
    // A moved group stays moved, also when the capture was lost.
    PushPreview();
  }
}

bool PhotoView::CancelSelectionDrag() {
  const bool was = marquee_ || groupDragging_;
  marquee_ = false;
  if (marqueeItem_) marqueeItem_->setVisible(false);
  if (groupDragging_) {
    groupDragging_ = false;
    if (photo_) photo_->CancelDrag();
  }
  return was;
}

// ---- The selected layer's handles ----

bool PhotoView::PressPasted(QPointF p) {
  if (PressSelectedHandle(p)) return true;
  if (!photo_->SelectPastedAt(p.x() / scale_, p.y() / scale_) || !photo_->SelectedPastedPose()) return false;
  StartLayerMove(p);
  return true;
}

bool PhotoView::PressSelectedHandle(QPointF p) {
  const std::optional<HandleHit> hit = SelectedHandleDrag(p);
  if (hit) StartLayerDrag(*hit);
  return hit.has_value();
}

// The rotate handle first, then the corners; a small layer's corners reach less far, so that a
// press in its middle still moves it.
std::optional<PhotoView::HandleHit> PhotoView::SelectedHandleDrag(QPointF p) const {
  const std::optional<PastedPose> pose = photo_ ? photo_->SelectedPastedPose() : std::nullopt;
  if (!pose || scale_ <= 0) return std::nullopt;
  const double s = scale_;
  HandleHit hit{.From = p, .Pose = *pose};
  const PhotoPoint rotate = RotateHandleAt(*pose, s);
  if (std::abs(p.x() - rotate.X) <= kPhotoHandleReach && std::abs(p.y() - rotate.Y) <= kPhotoHandleReach) {
    hit.Rotate = true;
    return hit;
  }
  const double reach = std::min(kPhotoHandleReach, std::min(pose->Width, pose->Height) * s * 0.25);
  for (const PastedHandle corner :
       {PastedHandle::TopLeft, PastedHandle::TopRight, PastedHandle::BottomLeft, PastedHandle::BottomRight}) {
    const PhotoPoint at = pose->Corner(corner);
    if (std::abs(p.x() - at.X * s) <= reach && std::abs(p.y() - at.Y * s) <= reach) {
      hit.Resize = true;
      hit.Corner = corner;
      return hit;
    }
  }
  return std::nullopt;
}

void PhotoView::StartLayerDrag(const HandleHit& hit) { layerDrag_ = hit; }

void PhotoView::StartLayerMove(QPointF p) {
  const std::optional<PastedPose> pose = photo_->SelectedPastedPose();
  if (pose) layerDrag_ = HandleHit{.From = p, .Pose = *pose};
}

bool PhotoView::MoveLayer(QPointF p) {
  if (!layerDrag_) return false;
  const double s = scale_;
  const HandleHit& drag = *layerDrag_;
  const QPointF d = (p - drag.From) / s;
  PastedPose pose;
  if (drag.Rotate) {
    pose = drag.Pose.RotatedTowards(p.x() / s, p.y() / s);
  } else if (drag.Resize) {
    pose = drag.Pose.Resized(drag.Corner, d.x(), d.y(), photo_->SelectedResizesInShape() || ShiftDown());
  } else {
    pose = drag.Pose.Moved(d.x(), d.y());
  }
  photo_->PreviewPasted(pose);
  return true;
}

// ---- The crop ----

bool PhotoView::MarqueeInsteadOfCrop(const PhotoViewModel* photo, const PhotoState& state,
                                     std::optional<DragHandle> handle) {
  if (!photo || photo->Tool() != PhotoTool::None) return false;
  if (!handle) return true;
  if (*handle != DragHandle::Move) return false;
  const PhotoSize canvas = state.Frame.CanvasSize();
  return state.Frame.Crop.Width >= canvas.Width - 0.5 && state.Frame.Crop.Height >= canvas.Height - 0.5;
}

// A corner within reach wins, also from outside the crop; inside it the crop moves; with no tool
// an uncropped picture draws a marquee instead.
bool PhotoView::PressCrop(QPointF p) {
  const PhotoStatePtr state = photo_->Current();
  if (!state) return false;
  const double s = scale_;
  const PhotoRect crop = state->Frame.Crop;
  const double left = crop.X * s, top = crop.Y * s, right = (crop.X + crop.Width) * s,
               bottom = (crop.Y + crop.Height) * s;
  const auto near = [p](double x, double y) {
    return std::abs(p.x() - x) <= kPhotoHandleReach && std::abs(p.y() - y) <= kPhotoHandleReach;
  };
  std::optional<DragHandle> handle;
  if (near(left, top)) {
    handle = DragHandle::TopLeft;
  } else if (near(right, top)) {
    handle = DragHandle::TopRight;
  } else if (near(left, bottom)) {
    handle = DragHandle::BottomLeft;
  } else if (near(right, bottom)) {
    handle = DragHandle::BottomRight;
  } else if (left < p.x() && p.x() < right && top < p.y() && p.y() < bottom) {
    handle = DragHandle::Move;
  }
  if (MarqueeInsteadOfCrop(photo_.get(), *state, handle)) {
    StartMarquee(p, false);
    return true;
  }
  if (!handle) return false;
  cropDragging_ = true;
  cropHandle_ = *handle;
  cropFrom_ = p;
  cropAtPress_ = crop;
  return true;
}

// Every move works from the crop at the press and the committed state.
bool PhotoView::MoveCrop(QPointF p) {
  if (!cropDragging_) return false;
  const double s = scale_;
  photo_->CommitCalloutText();
  const PhotoStatePtr committed = photo_->Committed();
  if (!committed) return true;
  const PhotoFrame frame = committed->Frame.DragCrop(cropAtPress_, cropHandle_, (p.x() - cropFrom_.x()) / s,
                                                     (p.y() - cropFrom_.y()) / s, photo_->Aspect());
  photo_->Preview(
      std::make_shared<const PhotoState>(committed->Pixels, frame, committed->Pasted, committed->Adjustments));
  return true;
}

// A crop or layer drag is one step, on release and on a lost capture alike.
void PhotoView::EndCropDrag() {
  if (!cropDragging_ && !layerDrag_) return;
  cropDragging_ = false;
  layerDrag_.reset();
  PushPreview();
}

// ---- The ruler, the crop shape and the frame buttons ----

void PhotoView::OnRulerChanged(double value) {
  if (rulerGuard_ || !photo_ || std::isnan(value)) return;
  // Halves to even, within the 32-bit range.
  const double whole = std::nearbyint(std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                 static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  photo_->PreviewAngle(static_cast<std::int32_t>(whole));
}

void PhotoView::OnRulerReleased() { PushPreview(); }

void PhotoView::OnRulerDoubleTapped() {
  if (photo_) photo_->ResetAngle();
}

void PhotoView::OnAspectChanged(int index) {
  if (photo_ && index >= 0) photo_->SetAspect(static_cast<CropAspect>(index));
}

void PhotoView::OnRotateLeftClick() {
  if (photo_) photo_->RotateLeft();
}

void PhotoView::OnRotateRightClick() {
  if (photo_) photo_->RotateRight();
}

void PhotoView::OnFlipHorizontalClick() {
  if (photo_) photo_->FlipHorizontal();
}

void PhotoView::OnFlipVerticalClick() {
  if (photo_) photo_->FlipVertical();
}

// ---- The layer buttons ----

void PhotoView::OnBringToFrontClick() {
  if (photo_) photo_->BringSelectedToFront();
}

void PhotoView::OnSendToBackClick() {
  if (photo_) photo_->SendSelectedToBack();
}

void PhotoView::OnRemovePastedClick() {
  if (photo_) photo_->RemoveSelectedPastedImage();
}

void PhotoView::OnCropToSelectionClick() {
  if (!photo_ || !photo_->CropToSelection()) return;
  if (QQuickItem* box = Element("AspectBox")) box->setProperty("currentIndex", static_cast<int>(photo_->Aspect()));
}

// The tag names an alignment exactly as declared, or gives its number.
void PhotoView::OnAlignClick(const QString& tag) {
  if (!photo_) return;
  const std::string text = tag.toStdString();
  for (const auto& [member, name] : EnumMembers<PhotoAlign>::All) {
    if (name == text) {
      photo_->Align(member);
      return;
    }
  }
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty() &&
      IsEnumMember(static_cast<PhotoAlign>(number))) {
    photo_->Align(static_cast<PhotoAlign>(number));
  }
}

}  // namespace pelmorant
