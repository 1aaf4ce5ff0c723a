/*
 * Converts between the preview's view pixels and the output frame's pixels, and turns drags into
 * frame rectangles. EditPreviewPicture works out one scale and offset at construction, and
 * drawing, pointer positions and overlay drags then go through them. Rectangle sides are computed
 * in 64 bits and clamped to 32 bits last.
 */
#include "viewmodels/edit/EditPreviewMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/core/Rounding.h"

namespace pelmorant {
namespace {

// A difference of two 32-bit sides may not fit in 32 bits: from -2^31 to 2^31 - 1 is 2^32 - 1,
// which becomes 2^31 - 1 here instead of wrapping.
std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

float ClampToSide(double value, std::int32_t side) {
  // Written as a negated test so that NaN also gives 0.
  if (!(value > 0)) return 0;
  return static_cast<float>(std::min(value, static_cast<double>(side)));
}

bool Near(double a, double b) { return std::abs(a - b) <= EditPreviewPicture::kHandleReach; }

}  // namespace

EditPreviewPicture::EditPreviewPicture(double hostWidth, double hostHeight, PixelSize frame) : frame_(frame) {
  if (!(hostWidth > 0) || !(hostHeight > 0) || frame.Width <= 0 || frame.Height <= 0) return;
  // The smaller ratio makes the whole frame fit. A 1920 x 1080 frame in an 800 x 600 host gets
  // min(0.417, 0.556) = 0.417, shows as 800 x 450, and so has left 0 and top 75.
  const double scale = std::min(hostWidth / frame.Width, hostHeight / frame.Height);
  // Returning early leaves the scale at 0, which is what LaidOut tests; an infinite host size ends
  // here.
  if (!std::isfinite(scale) || !(scale > 0)) return;
  scale_ = scale;
  left_ = (hostWidth - frame.Width * scale) / 2;
  top_ = (hostHeight - frame.Height * scale) / 2;
}

EditViewBox EditPreviewPicture::Show(const PixelRect& rect) const {
  // Without a layout the scale and offsets are 0, and this still gives a 1 x 1 box at the origin,
  // so LaidOut has to be asked first.
  return {rect.X * scale_ + left_, rect.Y * scale_ + top_, std::max(1.0, rect.Width * scale_),
          std::max(1.0, rect.Height * scale_)};
}

PointF EditPreviewPicture::ToEditFrame(double x, double y) const {
  if (!LaidOut()) return {};
  return {ClampToSide((x - left_) / scale_, frame_.Width), ClampToSide((y - top_) / scale_, frame_.Height)};
}

DragHandle EditOverlayHandleAt(double x, double y, double width, double height) {
  const bool top = Near(y, 0);
  // On a box so low that both edges are in reach, top wins; likewise left is tested before right
  // below.
  const bool bottom = !top && Near(y, height);
  if (Near(x, 0)) return top ? DragHandle::TopLeft : bottom ? DragHandle::BottomLeft : DragHandle::Move;
  if (Near(x, width)) return top ? DragHandle::TopRight : bottom ? DragHandle::BottomRight : DragHandle::Move;
  return DragHandle::Move;
}

PixelRect DragEditOverlay(const PixelRect& start, DragHandle handle, double dx, double dy,
                          const EditPreviewPicture& picture) {
  if (!picture.LaidOut()) return start;
  const std::int64_t moveX = RoundHalfEvenSaturated(dx / picture.Scale());
  const std::int64_t moveY = RoundHalfEvenSaturated(dy / picture.Scale());
  // The handle reach in frame pixels, rounded up: at scale 0.5 it is 16 / 0.5 = 32.
  const std::int64_t least = SaturatingCast<std::int32_t>(std::ceil(EditPreviewPicture::kHandleReach / picture.Scale()));
  std::int64_t left = start.X;
  std::int64_t top = start.Y;
  std::int64_t right = left + start.Width;
  std::int64_t bottom = top + start.Height;
  const bool leftSide = handle == DragHandle::TopLeft || handle == DragHandle::BottomLeft;
  const bool rightSide = handle == DragHandle::TopRight || handle == DragHandle::BottomRight;
  const bool topSide = handle == DragHandle::TopLeft || handle == DragHandle::TopRight;
  const bool bottomSide = handle == DragHandle::BottomLeft || handle == DragHandle::BottomRight;
  if (handle == DragHandle::Move) {
    left += moveX;
    right += moveX;
    top += moveY;
    bottom += moveY;
  }
  // Only the dragged side moves, and it stops short of the fixed one. With left 100, right 300 and
  // least 32, a move of +250 gives min(268, 350) = 268.
  if (leftSide) left = std::min(right - least, left + moveX);
  if (rightSide) right = std::max(left + least, right + moveX);
  if (topSide) top = std::min(bottom - least, top + moveY);
  if (bottomSide) bottom = std::max(top + least, bottom + moveY);
  return {ClampToInt32(left), ClampToInt32(top), ClampToInt32(right - left), ClampToInt32(bottom - top)};
}

PixelRect EditBlurDrag(PointF start, PointF current) {
  // Floor on the low sides and ceiling on the high ones cover partly touched pixels, whichever way
  // the drag went. Points (10.2, 5) and (3.7, 9.1) give left 3, top 5, right 11, bottom 10, so 8 x
  // 5.
  const std::int64_t left = SaturatingCast<std::int32_t>(std::floor(std::min(start.X, current.X)));
  const std::int64_t top = SaturatingCast<std::int32_t>(std::floor(std::min(start.Y, current.Y)));
  const std::int64_t right = SaturatingCast<std::int32_t>(std::ceil(std::max(start.X, current.X)));
  const std::int64_t bottom = SaturatingCast<std::int32_t>(std::ceil(std::max(start.Y, current.Y)));
  return {ClampToInt32(left), ClampToInt32(top), ClampToInt32(right - left), ClampToInt32(bottom - top)};
}

std::optional<std::int32_t> EditBoxValue(double value) {
  if (std::isnan(value)) return std::nullopt;
  return RoundHalfEvenSaturated(value);
}

}  // namespace pelmorant
