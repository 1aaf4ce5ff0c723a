#pragma once

#include <cstdint>
#include <optional>

#include "model/core/DragHandle.h"
#include "model/core/PixelRect.h"
#include "model/core/PixelSize.h"
#include "model/core/Points.h"

namespace pelmorant {

// A box on the video preview, in view pixels.
struct EditViewBox {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  friend bool operator==(const EditViewBox&, const EditViewBox&) = default;
};

// Where a frame shows, letterboxed and centred, in the preview's host: the painter and the
// overlay and blur frames share it, so the boxes sit on the picture. A host or a frame without
// area (or not yet laid out) gives no scale: then nothing is shown and presses are ignored.
class EditPreviewPicture {
 public:
  // The corner handles reach this many view pixels from each corner.
  static constexpr double kHandleReach = 16;

  EditPreviewPicture(double hostWidth, double hostHeight, PixelSize frame);

  bool LaidOut() const { return scale_ > 0; }
  double Scale() const { return scale_; }
  double Left() const { return left_; }
  double Top() const { return top_; }

  // A frame rectangle on the view, at least 1 x 1.
  EditViewBox Show(const PixelRect& rect) const;
  // A view point on the frame (frame pixels), clamped to it.
  PointF ToEditFrame(double x, double y) const;

 private:
  PixelSize frame_;
  double scale_ = 0;
  double left_ = 0;
  double top_ = 0;
};

// The handle a press at (x, y) on an overlay box of the given view size takes: a corner within
// the handle reach of both of its edges, else the whole box.
DragHandle EditOverlayHandleAt(double x, double y, double width, double height);

// `start` (frame pixels) dragged by (dx, dy) view pixels with `handle`: a dragged corner stops the
// handles' size in frame pixels short of the opposite edges; nothing is kept on the frame. Without
// a laid out picture `start` stays.
PixelRect DragEditOverlay(const PixelRect& start, DragHandle handle, double dx, double dy,
                          const EditPreviewPicture& picture);

// The blur rectangle spanned by two frame points: whole pixels covering both.
PixelRect EditBlurDrag(PointF start, PointF current);

// A number typed into a placement box as whole pixels (rounded, halves to even, saturating); none
// for an empty box.
std::optional<std::int32_t> EditBoxValue(double value);

}  // namespace pelmorant
