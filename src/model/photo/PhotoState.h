#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "model/core/EnumMembers.h"
#include "model/core/ValueRecord.h"
#include "model/photo/MarkDrawing.h"
#include "model/photo/PastedImage.h"
#include "model/photo/PhotoAdjustments.h"
#include "model/photo/PhotoFrame.h"
#include "model/photo/PhotoPixels.h"
#include "platform/core/Guid.h"

namespace pelmorant {

// The edge or middle of their common bounds that layers are aligned to.
enum class PhotoAlign : std::int32_t { Left = 0, Centre = 1, Right = 2, Top = 3, Middle = 4, Bottom = 5 };

template <>
struct EnumMembers<PhotoAlign> {
  static constexpr std::pair<PhotoAlign, std::string_view> All[] = {
      {PhotoAlign::Left, "Left"}, {PhotoAlign::Centre, "Centre"}, {PhotoAlign::Right, "Right"},
      {PhotoAlign::Top, "Top"},   {PhotoAlign::Middle, "Middle"}, {PhotoAlign::Bottom, "Bottom"}};
};

// Layers are shared between states: a new list copies pointers, never layers or pixels.
using PhotoLayer = std::shared_ptr<const PastedImage>;
using PhotoLayers = std::vector<PhotoLayer>;

class PhotoState;
using PhotoStatePtr = std::shared_ptr<const PhotoState>;

// A point in a picture's pixels, with that picture's pixels per canvas unit along x and y.
struct PicturePoint {
  PhotoPoint Point;
  double ScaleX = 1;
  double ScaleY = 1;

  static constexpr std::string_view kRecordName = "PicturePoint";
  static constexpr std::string_view kMemberNames[] = {"Point", "ScaleX", "ScaleY"};
  auto Members() const { return std::tie(Point, ScaleX, ScaleY); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PicturePoint& a, const PicturePoint& b) { return RecordEquals(a, b); }
};

// Draws a mark at a scale for MarksDrawnAt; none skips the mark.
using MarkDrawer = std::function<std::optional<MarkDrawing>(const PhotoMark& mark, double scale)>;

// One immutable edit state of an open picture: the base picture in source orientation, its
// frame, the layers above it (bottom first) and the colour adjustments. States live behind
// PhotoStatePtr; every edit returns a new state, or this very state object when it changes
// nothing, so that the history skips it. Equal states hold the same pixel array, equal frames
// and adjustments and the very same layer list: an edit that builds a new list is a change.
// Points and poses are on the canvas unless said otherwise.
class PhotoState : public std::enable_shared_from_this<PhotoState> {
 public:
  PhotoPixels Pixels;
  PhotoFrame Frame;
  // Never null, never changed after it is made.
  std::shared_ptr<const PhotoLayers> Pasted;
  PhotoAdjustments Adjustments;

  // Throws ArgumentError for a missing layer list.
  PhotoState(PhotoPixels pixels, PhotoFrame frame, std::shared_ptr<const PhotoLayers> pasted,
             PhotoAdjustments adjustments);

  // The picture unturned and uncropped, without layers or adjustments.
  static PhotoStatePtr Start(PhotoPixels pixels);

  // The picture as a new top layer at the crop's centre, at its own size or shrunk to fit the crop.
  PhotoStatePtr Paste(PhotoPixels picture) const;

  // The mark's drawing as a new top layer, upright on the canvas with its anchor (the drawing's
  // centre unless given) at (x, y), edges on whole units for a whole-sized drawing.
  PhotoStatePtr AddMark(PhotoMark mark, PhotoPixels drawing, double x, double y,
                        std::optional<PhotoPoint> anchor = std::nullopt) const;

  // The layer's mark and drawing replaced, its anchor kept on the same spot (the remembered mark
  // point when the anchor lies within half a unit of it, so redraws never creep); shown at the
  // given scale or the layer's current one. Unchanged when the id is absent.
  PhotoStatePtr WithMark(const Guid& id, PhotoMark mark, PhotoPixels drawing,
                         std::optional<PhotoPoint> anchor = std::nullopt,
                         std::optional<double> scale = std::nullopt) const;

  // For showing the picture enlarged `scale` times (above 1): number, callout and text marks shown
  // at one uniform scale are drawn again with `scale` times the pixels at the same canvas size,
  // upright ones on whole pixels of the enlarged view. For display only.
  PhotoStatePtr MarksDrawnAt(double scale, const MarkDrawer& draw) const;

  // The layer with the id, or null.
  PhotoLayer Find(const Guid& id) const;

  // The layer's pose on the canvas, or none.
  std::optional<PastedPose> PoseOf(const Guid& id) const;

  // The canvas point in the pixels of the layer (or of the base picture without a layer), with
  // that picture's pixels per canvas unit; none when the layer is absent.
  std::optional<PicturePoint> PixelAt(const std::optional<Guid>& layer, double x, double y) const;

  // The layer placed at the pose snapped to whole units; it forgets its mark point.
  PhotoStatePtr Place(const Guid& id, const PastedPose& pose) const;

  // The layer's picture replaced, its placement kept.
  PhotoStatePtr WithPastedPixels(const Guid& id, PhotoPixels picture) const;

  // The layer moved to the top (or bottom); unchanged when absent or already there.
  PhotoStatePtr BringToFront(const Guid& id) const;
  PhotoStatePtr SendToBack(const Guid& id) const;

  // A new list with the layer of that id replaced by change(layer), the others as they were.
  PhotoStatePtr Change(const Guid& id, const std::function<PastedImage(PastedImage)>& change) const;

  // Those layers moved on the canvas by (dx, dy), snapped to whole units, forgetting their mark
  // points; unchanged when there is no movement or no id.
  PhotoStatePtr Moved(std::span<const Guid> ids, double dx, double dy) const;

  // Those layers moved to the edge or middle of their common canvas bounds; unchanged with fewer
  // than two of them or when none has to move.
  PhotoStatePtr Aligned(std::span<const Guid> ids, PhotoAlign align) const;

  // One more than the largest number of the Number marks, or 1 without any.
  std::int32_t NextNumber() const;

  // Hit testing; points and tolerances in canvas units. The topmost layer under the point: a
  // mark where its drawing has paint (drawn marks within the tolerance), a pasted picture
  // anywhere in its rectangle. Null when none.
  PhotoLayer PastedAt(double x, double y, double tolerance) const;

  // The topmost mark layer with paint under the point; with outlineOnly, not one whose filled
  // interior the point lies well inside. Null when none.
  PhotoLayer MarkAt(double x, double y, double tolerance, bool outlineOnly) const;

  // The ids of the layers whose canvas bounds touch the rectangle, bottom first.
  std::vector<Guid> PastedIn(const PhotoRect& rectangle) const;

  // The state without the mark layers that the eraser stroke from (x0, y0) to (x1, y1) with that
  // radius touches where they have paint and no pasted picture above shields them; unchanged
  // when it touches none or a number is not finite.
  PhotoStatePtr EraseMarks(double x0, double y0, double x1, double y1, double radius) const;

  // Whether the layer has paint at the source point: within min(64, tolerance) layer pixels for
  // drawn marks, anywhere in the box for text, the one pixel under it otherwise.
  static bool Paints(const PastedImage& layer, double x, double y, double tolerance);

  // Whether the source point lies well inside a filled rectangle or ellipse mark (inset by half
  // the stroke and the tolerance).
  static bool InsideFill(const PastedImage& layer, double x, double y, double tolerance);

  // The part of the segment inside the rectangle (left, top, right, bottom), or none.
  static std::optional<std::pair<PhotoPoint, PhotoPoint>> Clip(double x0, double y0, double x1, double y1, double left,
                                                               double top, double right, double bottom);

  static constexpr std::string_view kRecordName = "PhotoState";
  static constexpr std::string_view kMemberNames[] = {"Pixels", "Frame", "Pasted", "Adjustments"};
  auto Members() const { return std::tie(Pixels, Frame, Pasted, Adjustments); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoState& a, const PhotoState& b) { return RecordEquals(a, b); }

 private:
  // This state with a new layer list.
  PhotoStatePtr WithLayers(PhotoLayers layers) const;
  // A new list in which the layers that `selected` picks are replaced by change(layer).
  PhotoStatePtr Mapped(const std::function<bool(const PastedImage&)>& selected,
                       const std::function<PastedImage(PastedImage)>& change) const;
  // The layer appended on top under a new random id.
  PhotoStatePtr WithNewLayer(PastedImage layer) const;
};

}  // namespace pelmorant
