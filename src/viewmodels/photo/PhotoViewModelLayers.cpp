// The layers block of the photo view model: toggling and marquee selection, group hits and
// poses, handle and group-move previews, removing, reordering, aligning and cropping to the
// selected layers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// The shortest side a crop to layers gets (or the whole canvas side when that is shorter).
constexpr double kShortestCropSide = 8;

bool Contains(const std::vector<Guid>& ids, const Guid& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// One side of the crop around [low, high] on a canvas side of that length: clamped to the canvas,
// at least the shortest side long, grown around its middle and kept on the canvas.
std::pair<double, double> CropSide(double low, double high, double canvas) {
  // Clamping both ends also handles a span wholly off the canvas: [250, 260] on a side of 200
  // becomes [200, 200] and ends as the last 8 units, from 192.
  low = std::clamp(low, 0.0, canvas);
  high = std::clamp(high, 0.0, canvas);
  const double length = std::max(high - low, std::min(kShortestCropSide, canvas));
  // The span [100, 103] on a side of 200 is 3 long, grows to 8 and starts at (203 - 8) / 2 = 97.5.
  // The length cannot exceed the canvas, so the upper limit stays at or above zero, as std::clamp
  // needs.
  const double start = std::clamp((low + high - length) / 2, 0.0, canvas - length);
  return {start, length};
}

// The left, top, right and bottom edges of the rectangles together.
struct Edges {
  double Left, Top, Right, Bottom;
};
Edges EdgesOf(std::span<const PhotoRect> rectangles) {
  constexpr double kFar = std::numeric_limits<double>::infinity();
  // The infinities lose against the first rectangle's edges. With no rectangles they would be
  // returned as they are, so callers check for an empty list first.
  Edges edges{kFar, kFar, -kFar, -kFar};
  for (const PhotoRect& r : rectangles) {
    edges.Left = std::min(edges.Left, r.X);
    edges.Top = std::min(edges.Top, r.Y);
    edges.Right = std::max(edges.Right, r.X + r.Width);
    edges.Bottom = std::max(edges.Bottom, r.Y + r.Height);
  }
  return edges;
}

// The shift along one axis that brings the span [low, high] into [a0, a1].
double IntoSpan(double low, double high, double a0, double a1) {
  // A span at least as long as the area cannot fit, so it is centred: [0, 150] into [0, 100] gives
  // -25.
  if (high - low >= a1 - a0) return (a0 + a1 - low - high) / 2;
  // Moves no further than needed, and not at all when the span is already inside. Into [0, 100],
  // the span [-10, 30] gives 10 and [80, 120] gives -20.
  return std::max(a0 - low, std::min(0.0, a1 - high));
}

}  // namespace

// The poses of a group, which takes at least two selected layers; a single selection gives an
// empty list.
std::vector<PastedPose> PhotoViewModel::GroupPoses() const {
  CheckThread("GroupPoses");
  std::vector<PastedPose> poses;
  const std::vector<Guid> ids = SelectedIds();
  if (ids.size() < 2) return poses;
  const PhotoStatePtr current = Current();
  for (const Guid& id : ids) {
    if (std::optional<PastedPose> pose = current->PoseOf(id)) poses.push_back(*pose);
  }
  return poses;
}

bool PhotoViewModel::ToggleSelectionAt(double x, double y) {
  CheckThread("ToggleSelectionAt");
  // Runs before the tool check, so a pending edit is pushed even when the selection then stays as
  // it is.
  CommitCalloutText();
  if (tool_ != PhotoTool::None) return false;
  const PhotoStatePtr current = Current();
  const PhotoLayer layer = current ? current->PastedAt(x, y, Tolerance()) : nullptr;
  if (!layer) return false;
  const auto found = std::find(selection_.begin(), selection_.end(), layer->Id);
  if (found != selection_.end()) {
    selection_.erase(found);
  } else {
    selection_.push_back(layer->Id);
  }
  NotifySelection();
  return true;
}

void PhotoViewModel::SelectInMarquee(double x0, double y0, double x1, double y1, bool add) {
  CheckThread("SelectInMarquee");
  if (tool_ != PhotoTool::None || !Current()) return;
  // A marquee without any extent is a click. A drag along one axis only still counts as a marquee,
  // with zero width or height.
  if (x0 == x1 && y0 == y1) {
    if (add) {
      ToggleSelectionAt(x0, y0);
    } else {
      SelectPastedAt(x0, y0);
    }
    return;
  }
  CommitCalloutText();
  // The corners may come in any order: dragging from (50, 40) to (10, 20) gives the rectangle at
  // (10, 20) of size 40 × 20.
  const PhotoRect rectangle{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
  const std::vector<Guid> inside = Current()->PastedIn(rectangle);
  // When adding, the layers selected so far stay in front and new ones follow without duplicates;
  // otherwise the old selection is replaced, even by an empty one.
  std::vector<Guid> chosen = add ? SelectedIds() : std::vector<Guid>{};
  for (const Guid& id : inside) {
    if (!Contains(chosen, id)) chosen.push_back(id);
  }
  selection_ = std::move(chosen);
  NotifySelection();
}

bool PhotoViewModel::GroupAt(double x, double y) const {
  CheckThread("GroupAt");
  const std::vector<Guid> ids = SelectedIds();
  if (ids.size() < 2) return false;
  const PhotoLayer layer = Current()->PastedAt(x, y, Tolerance());
  return layer && Contains(ids, layer->Id);
}

// Builds every preview from the committed pose, so the caller passes the whole new pose and
// rounding does not pile up during a drag. A pose that changes nothing drops the earlier preview,
// so a handle dragged back to its start leaves no pending state.
void PhotoViewModel::PreviewPasted(const PastedPose& pose) {
  CheckThread("PreviewPasted");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  const std::vector<Guid> ids = SelectedIds();
  if (!committed || ids.size() != 1) return;
  const Guid id = ids[0];
  const std::optional<PastedPose> was = committed->PoseOf(id);
  if (!was) return;
  // A new size goes through Resized, because marks drawn at a font size are drawn again instead of
  // being stretched; a mere move only places the layer.
  const PhotoStatePtr next = pose.Width != was->Width || pose.Height != was->Height
                                 ? Resized(committed, id, *was, pose)
                                 : committed->Place(id, pose);
  // Resized can decline or end at the same pose and pixels, for example when the font size is at
  // its limit. That counts as no change even if the state is a new object.
  const bool leavesAsCommitted =
      next->PoseOf(id) == was && next->Find(id) && next->Find(id)->Pixels == committed->Find(id)->Pixels;
  if (pose != *was && *next != *committed && !leavesAsCommitted) {
    Preview(next);
  } else {
    CancelDrag();
  }
}

// The distances run from the start of the drag, since each preview moves the committed state:
// calls with 10 and then 15 show the layers moved by 15, not 25.
void PhotoViewModel::PreviewGroupMove(double dx, double dy) {
  CheckThread("PreviewGroupMove");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) return;
  const std::vector<Guid> ids = SelectedIds();
  const PhotoStatePtr next = committed->Moved(ids, dx, dy);
  if (*next != *committed) {
    Preview(next);
  } else if (pendingState_) {
    CancelDrag();
  }
}

void PhotoViewModel::RemoveSelectedPastedImage() {
  CheckThread("RemoveSelectedPastedImage");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  const std::vector<Guid> ids = SelectedIds();
  if (!committed || ids.empty()) return;
  // The kept layers go into a new list in their old order. The committed state still refers to its
  // own list, which is what undo brings back.
  auto kept = std::make_shared<PhotoLayers>();
  std::copy_if(committed->Pasted->begin(), committed->Pasted->end(), std::back_inserter(*kept),
               [&ids](const PhotoLayer& layer) { return !Contains(ids, layer->Id); });
  Push(std::make_shared<const PhotoState>(committed->Pixels, committed->Frame, std::move(kept),
                                          committed->Adjustments));
}

void PhotoViewModel::BringSelectedToFront() { Reorder(true); }

void PhotoViewModel::SendSelectedToBack() { Reorder(false); }

void PhotoViewModel::Reorder(bool toFront) {
  CheckThread(toFront ? "BringSelectedToFront" : "SendSelectedToBack");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  const std::vector<Guid> ids = SelectedIds();
  if (!committed || ids.size() != 1 || !committed->PoseOf(ids[0])) return;
  const PhotoStatePtr next = toFront ? committed->BringToFront(ids[0]) : committed->SendToBack(ids[0]);
  // A layer already at that end gives an equal state, and pushing it would add an undo step that
  // does nothing.
  if (*next != *committed) Push(next);
}

bool PhotoViewModel::Align(PhotoAlign how) {
  CheckThread("Align");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  const std::vector<Guid> ids = SelectedIds();
  if (!committed || ids.size() < 2) return false;
  const PhotoStatePtr next = committed->Aligned(ids, how);
  if (*next == *committed) return false;
  Push(next);
  return true;
}

bool PhotoViewModel::CropToSelection() {
  CheckThread("CropToSelection");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) return false;
  std::vector<PhotoRect> bounds;
  // Layers without a pose are left out, and the crop covers the bounds of all the others together.
  for (const Guid& id : SelectedIds()) {
    if (const std::optional<PastedPose> pose = committed->PoseOf(id)) bounds.push_back(pose->Bounds());
  }
  if (bounds.empty()) return false;
  const Edges edges = EdgesOf(bounds);
  const PhotoSize canvas = committed->Frame.CanvasSize();
  const auto [x, width] = CropSide(edges.Left, edges.Right, canvas.Width);
  const auto [y, height] = CropSide(edges.Top, edges.Bottom, canvas.Height);
  const PhotoRect crop{x, y, width, height};
  if (crop == committed->Frame.Crop) return false;
  if (aspect_ != CropAspect::Free) {
    // Written directly rather than through SetAspect, which would push a step of its own; this way
    // the crop is undone in one step.
    aspect_ = CropAspect::Free;
    Notify({"Aspect"});
  }
  // Capturing the crop by reference works because Edit calls the function before it returns.
  Edit([&crop](const PhotoFrame& frame) {
    PhotoFrame cropped = frame;
    cropped.Crop = crop;
    return cropped;
  });
  return true;
}

std::pair<double, double> PhotoViewModel::IntoArea(std::span<const PhotoRect> bounds, const PhotoRect& area) {
  // Needed because EdgesOf gives infinite edges for an empty list, and these would turn into a
  // meaningless shift.
  if (bounds.empty()) return {0, 0};
  const Edges edges = EdgesOf(bounds);
  return {IntoSpan(edges.Left, edges.Right, area.X, area.X + area.Width),
          IntoSpan(edges.Top, edges.Bottom, area.Y, area.Y + area.Height)};
}

}  // namespace pelmorant
