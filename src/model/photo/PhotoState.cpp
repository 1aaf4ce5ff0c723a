/*
 * Builds each edit of a photo as a new state and leaves the old one as it was, sharing the pixel
 * arrays and the untouched layers between them. Layers are placed in source coordinates, while
 * callers give canvas coordinates, so edits go through Frame.PoseOnCanvas and Frame.PlacementOf.
 * Changes to existing layers pass through Mapped, new layers through WithNewLayer, and both end in
 * WithLayers. Methods that may return the state itself use shared_from_this, so they need a state
 * owned by a shared pointer.
 */
#include "model/photo/PhotoState.h"

#include <algorithm>
#include <cmath>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "platform/core/SecureRandom.h"

namespace pelmorant {

namespace {

bool Contains(std::span<const Guid> ids, const Guid& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Number, callout and text marks hold text that blurs when enlarged.
bool HoldsText(const PastedImage& layer) {
  if (!layer.Mark) return false;
  const PhotoMarkKind kind = layer.Mark->Kind;
  return kind == PhotoMarkKind::Number || kind == PhotoMarkKind::Callout || kind == PhotoMarkKind::Text;
}

PhotoPoint CentreOf(const PhotoPixels& pixels) { return {pixels.Width() / 2.0, pixels.Height() / 2.0}; }

// The shift that brings `bounds` to the edge or middle of [left, right] x [top, bottom].
PhotoPoint AlignmentShift(PhotoAlign align, const PhotoRect& bounds, double left, double right, double top,
                          double bottom) {
  // Only one axis moves. For Right, bounds at X = 10 with Width 20 and a right edge of 100 shift
  // by 70.
  switch (align) {
    case PhotoAlign::Left:
      return {left - bounds.X, 0};
    case PhotoAlign::Centre:
      return {(left + right) / 2 - (bounds.X + bounds.Width / 2), 0};
    case PhotoAlign::Right:
      return {right - bounds.X - bounds.Width, 0};
    case PhotoAlign::Top:
      return {0, top - bounds.Y};
    case PhotoAlign::Middle:
      return {0, (top + bottom) / 2 - (bounds.Y + bounds.Height / 2)};
    case PhotoAlign::Bottom:
      return {0, bottom - bounds.Y - bounds.Height};
  }
  return {0, 0};
}

}  // namespace

PhotoState::PhotoState(PhotoPixels pixels, PhotoFrame frame, std::shared_ptr<const PhotoLayers> pasted,
                       PhotoAdjustments adjustments)
    : Pixels(std::move(pixels)), Frame(frame), Pasted(std::move(pasted)), Adjustments(adjustments) {
  // The other methods dereference the list without a check, so null must be stopped here.
  if (!Pasted) throw ArgumentError("A photo state needs a layer list.", "pasted");
}

PhotoStatePtr PhotoState::Start(PhotoPixels pixels) {
  const PhotoFrame frame = PhotoFrame::Start(pixels.Width(), pixels.Height());
  return std::make_shared<const PhotoState>(std::move(pixels), frame, std::make_shared<const PhotoLayers>(),
                                            PhotoAdjustments{});
}

PhotoStatePtr PhotoState::Paste(PhotoPixels picture) const {
  const double pw = picture.Width(), ph = picture.Height();
  const PhotoRect& crop = Frame.Crop;
  // Shrinks the picture to fit the crop but never enlarges it: 1600 x 600 in a crop of 800 x 600
  // gives s = 0.5 and a layer of 800 x 300, centred on the crop.
  const double s = std::min({crop.Width / pw, crop.Height / ph, 1.0});
  const PastedPose onCanvas{crop.X + crop.Width / 2, crop.Y + crop.Height / 2, pw * s, ph * s, 0, false};
  PastedImage layer;
  layer.Pixels = std::move(picture);
  layer.Placement = Frame.PlacementOf(onCanvas);
  return WithNewLayer(std::move(layer));
}

PhotoStatePtr PhotoState::AddMark(PhotoMark mark, PhotoPixels drawing, double x, double y,
                                  std::optional<PhotoPoint> anchor) const {
  const double pw = drawing.Width(), ph = drawing.Height();
  const PhotoPoint a = anchor.value_or(CentreOf(drawing));
  // Sets the centre so that the anchor falls on (x, y): a drawing 40 wide with its anchor at 10,
  // put at x = 100, gets its centre at 110 and its left edge at 90. Rounding to whole pixels may
  // then move it slightly.
  const PastedPose onCanvas = PastedPose{pw / 2 + x - a.X, ph / 2 + y - a.Y, pw, ph, 0, false}.OnWholePixels();
  PastedImage layer;
  layer.Pixels = std::move(drawing);
  layer.Placement = Frame.PlacementOf(onCanvas);
  layer.Mark = std::move(mark);
  layer.MarkAnchor = a;
  // Keeps the point asked for, before rounding, so that WithMark can return to it.
  layer.MarkPoint = Frame.ToSource(x, y);
  return WithNewLayer(std::move(layer));
}

PhotoStatePtr PhotoState::WithMark(const Guid& id, PhotoMark mark, PhotoPixels drawing,
                                   std::optional<PhotoPoint> anchor, std::optional<double> scale) const {
  const PhotoLayer layer = Find(id);
  if (!layer) return shared_from_this();
  const PhotoPoint oldAnchor = layer->MarkAnchor.value_or(CentreOf(layer->Pixels));
  PhotoPoint target = layer->FromLocal(oldAnchor.X, oldAnchor.Y);
  const bool atOwnScale = !scale || *scale == 1;
  // Whole-pixel rounding can leave the anchor up to half a pixel from the point asked for. Within
  // that distance the stored point is used instead, otherwise each redraw would round an already
  // rounded position and the mark would creep.
  if (atOwnScale && layer->MarkPoint && std::abs(layer->MarkPoint->X - target.X) <= 0.5001 &&
      std::abs(layer->MarkPoint->Y - target.Y) <= 0.5001) {
    target = *layer->MarkPoint;
  }
  const PhotoPoint newAnchor = anchor.value_or(CentreOf(drawing));
  const double nw = drawing.Width(), nh = drawing.Height();
  // Without a given scale the layer keeps its present stretch: 100 pixels shown 200 wide is 2, so
  // a new drawing of 150 pixels is shown 300 wide.
  const double scaleX = scale ? *scale : layer->Placement.Width / layer->Pixels.Width();
  const double scaleY = scale ? *scale : layer->Placement.Height / layer->Pixels.Height();
  PastedPose placement = layer->Placement;
  placement.Width = nw * scaleX;
  placement.Height = nh * scaleY;
  // Must follow the new width and height, as the anchor's distance from the centre depends on
  // them. Taking it off the target gives the centre that puts the new anchor there.
  const PhotoPoint offset = OffsetFromCentre(placement, nw, nh, newAnchor.X, newAnchor.Y);
  placement.X = target.X - offset.X;
  placement.Y = target.Y - offset.Y;
  // Rounds on the canvas, not in source coordinates. A drawing made for another scale is left
  // unrounded.
  if (atOwnScale) placement = Frame.PlacementOf(Frame.PoseOnCanvas(placement).OnWholePixels());
  return Change(id, [&](PastedImage redrawn) {
    redrawn.Pixels = drawing;
    redrawn.Placement = placement;
    redrawn.Mark = mark;
    redrawn.MarkAnchor = newAnchor;
    redrawn.MarkPoint = target;
    return redrawn;
  });
}

PhotoStatePtr PhotoState::MarksDrawnAt(double scale, const MarkDrawer& draw) const {
  PhotoStatePtr state = shared_from_this();
  if (!(scale > 1)) return state;
  // Walks this state's layers while the edits gather in state; the ids, which the edits keep, link
  // the two.
  for (const PhotoLayer& layer : *Pasted) {
    if (!HoldsText(*layer)) continue;
    const double s = layer->Placement.Width / layer->Pixels.Width();
    // Skips marks stretched unevenly by more than 1 percent, which one drawing scale cannot match:
    // with s = 2, a height ratio of 2.03 is too far off.
    if (std::abs(s - layer->Placement.Height / layer->Pixels.Height()) > 0.01 * s) continue;
    const std::optional<MarkDrawing> drawing = draw(*layer->Mark, s * scale);
    if (!drawing) continue;
    // Draws larger but shows at the same size: with s = 1 and scale 2, a mark 100 pixels wide is
    // redrawn at about 200 and placed at half that.
    state = state->WithMark(layer->Id, *layer->Mark, drawing->Pixels, PhotoPoint{drawing->AnchorX, drawing->AnchorY},
                            1 / scale);
    PastedPose onCanvas = *state->PoseOf(layer->Id);
    if (onCanvas.Angle != 0) continue;
    // The drawing's pixels then fall on whole pixels of the enlarged view.
    onCanvas.X = RoundHalfEven((onCanvas.X - onCanvas.Width / 2) * scale) / scale + onCanvas.Width / 2;
    // Rounds the edge, not the centre: a top edge at 10.3 with scale 2 is 20.6 in the view, rounds
    // to 21 and goes back to 10.5.
    onCanvas.Y = RoundHalfEven((onCanvas.Y - onCanvas.Height / 2) * scale) / scale + onCanvas.Height / 2;
    const PastedPose placement = Frame.PlacementOf(onCanvas);
    state = state->Change(layer->Id, [&](PastedImage aligned) {
      aligned.Placement = placement;
      return aligned;
    });
  }
  return state;
}

// Returns null for an unknown id, which callers must test.
PhotoLayer PhotoState::Find(const Guid& id) const {
  const auto found =
      std::find_if(Pasted->begin(), Pasted->end(), [&](const PhotoLayer& layer) { return layer->Id == id; });
  return found == Pasted->end() ? nullptr : *found;
}

std::optional<PastedPose> PhotoState::PoseOf(const Guid& id) const {
  const PhotoLayer layer = Find(id);
  if (!layer) return std::nullopt;
  return Frame.PoseOnCanvas(layer->Placement);
}

std::optional<PicturePoint> PhotoState::PixelAt(const std::optional<Guid>& layerId, double x, double y) const {
  const PhotoPoint source = Frame.ToSource(x, y);
  if (!layerId) return PicturePoint{source, 1, 1};
  const PhotoLayer layer = Find(*layerId);
  if (!layer) return std::nullopt;
  // The two ratios are layer pixels per source pixel: 200 pixels placed 100 wide gives 2. Without
  // a layer id the source itself is meant, at 1 to 1.
  return PicturePoint{layer->ToLocal(source.X, source.Y), layer->Pixels.Width() / layer->Placement.Width,
                      layer->Pixels.Height() / layer->Placement.Height};
}

PhotoStatePtr PhotoState::Place(const Guid& id, const PastedPose& pose) const {
  const PastedPose placement = Frame.PlacementOf(pose.OnWholePixels());
  return Change(id, [&](PastedImage placed) {
    placed.Placement = placement;
    // The mark now belongs where it was put, so the older exact point is dropped and a later
    // redraw starts from the anchor's actual position.
    placed.MarkPoint.reset();
    return placed;
  });
}

// The placement stays, so a picture of another size is stretched into the same place.
PhotoStatePtr PhotoState::WithPastedPixels(const Guid& id, PhotoPixels picture) const {
  return Change(id, [&](PastedImage layer) {
    layer.Pixels = picture;
    return layer;
  });
}

PhotoStatePtr PhotoState::BringToFront(const Guid& id) const {
  const PhotoLayer layer = Find(id);
  // The null test comes first: a found layer proves the list is not empty, so back() may be read.
  // A layer equal in value to the last one also leaves the state as it is.
  if (!layer || layer == Pasted->back() || *layer == *Pasted->back()) return shared_from_this();
  PhotoLayers layers;
  layers.reserve(Pasted->size());
  // Compares pointers, so just the found layer is left out and the others keep their order. The
  // last place is the front, since Render draws the list from first to last.
  std::copy_if(Pasted->begin(), Pasted->end(), std::back_inserter(layers),
               [&](const PhotoLayer& l) { return l != layer; });
  layers.push_back(layer);
  return WithLayers(std::move(layers));
}

PhotoStatePtr PhotoState::SendToBack(const Guid& id) const {
  const PhotoLayer layer = Find(id);
  if (!layer || layer == Pasted->front() || *layer == *Pasted->front()) return shared_from_this();
  // The list starts with the found layer, which Render then draws beneath the others.
  PhotoLayers layers{layer};
  layers.reserve(Pasted->size());
  std::copy_if(Pasted->begin(), Pasted->end(), std::back_inserter(layers),
               [&](const PhotoLayer& l) { return l != layer; });
  return WithLayers(std::move(layers));
}

// An unknown id still gives a new state, holding the same layers.
PhotoStatePtr PhotoState::Change(const Guid& id, const std::function<PastedImage(PastedImage)>& change) const {
  return Mapped([&](const PastedImage& layer) { return layer.Id == id; }, change);
}

PhotoStatePtr PhotoState::Moved(std::span<const Guid> ids, double dx, double dy) const {
  if ((dx == 0 && dy == 0) || ids.empty()) return shared_from_this();
  return Mapped([&](const PastedImage& layer) { return Contains(ids, layer.Id); },
                [&](PastedImage layer) {
                  layer.Placement =
                      Frame.PlacementOf(Frame.PoseOnCanvas(layer.Placement).Moved(dx, dy).OnWholePixels());
                  layer.MarkPoint.reset();
                  return layer;
                });
}

PhotoStatePtr PhotoState::Aligned(std::span<const Guid> ids, PhotoAlign align) const {
  std::vector<std::pair<Guid, PhotoRect>> collected;
  // Collects the bounds before anything moves, so all shifts are measured from the original
  // positions. Walking the layers rather than the ids counts a repeated id once.
  for (const PhotoLayer& layer : *Pasted) {
    if (Contains(ids, layer->Id)) collected.emplace_back(layer->Id, Frame.PoseOnCanvas(layer->Placement).Bounds());
  }
  PhotoStatePtr state = shared_from_this();
  if (collected.size() < 2) return state;
  // Grows a box around all the chosen layers. With left edges at 10 and 40, aligning left moves
  // the second by -30 and leaves the first alone.
  double left = collected.front().second.X, right = left + collected.front().second.Width;
  double top = collected.front().second.Y, bottom = top + collected.front().second.Height;
  for (const auto& [id, bounds] : collected) {
    left = std::min(left, bounds.X);
    right = std::max(right, bounds.X + bounds.Width);
    top = std::min(top, bounds.Y);
    bottom = std::max(bottom, bounds.Y + bounds.Height);
  }
  for (const auto& [id, bounds] : collected) {
    const PhotoPoint shift = AlignmentShift(align, bounds, left, right, top, bottom);
    if (shift.X != 0 || shift.Y != 0) state = state->Moved(std::span(&id, 1), shift.X, shift.Y);
  }
  return state;
}

std::int32_t PhotoState::NextNumber() const {
  std::optional<std::int32_t> largest;
  for (const PhotoLayer& layer : *Pasted) {
    if (layer->Mark && layer->Mark->Kind == PhotoMarkKind::Number) {
      // Gaps are not refilled: marks 1, 2 and 5 give 6, and a photo without number marks starts at
      // 1. Starting from a mark's own number rather than 0 keeps negative numbers right: a lone -5
      // gives -4.
      largest = std::max(largest.value_or(layer->Mark->Number), layer->Mark->Number);
    }
  }
  // Wraps like the 32-bit sum it is, without overflowing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(largest.value_or(0)) + 1u);
}

PhotoStatePtr PhotoState::WithLayers(PhotoLayers layers) const {
  // Made non-const so the list can be replaced before the state is handed out.
  auto state = std::make_shared<PhotoState>(*this);
  state->Pasted = std::make_shared<const PhotoLayers>(std::move(layers));
  return state;
}

PhotoStatePtr PhotoState::Mapped(const std::function<bool(const PastedImage&)>& selected,
                                 const std::function<PastedImage(PastedImage)>& change) const {
  PhotoLayers layers;
  layers.reserve(Pasted->size());
  for (const PhotoLayer& layer : *Pasted) {
    // The change gets its own copy of the layer; layers not selected are shared by pointer, and
    // the order stays.
    layers.push_back(selected(*layer) ? std::make_shared<const PastedImage>(change(*layer)) : layer);
  }
  return WithLayers(std::move(layers));
}

PhotoStatePtr PhotoState::WithNewLayer(PastedImage layer) const {
  // Replaces whatever id the layer carried, so the new layer is found by its own.
  layer.Id = NewGuid();
  // Copies the pointers, not the layers; the new one goes last and so is drawn on top.
  PhotoLayers layers = *Pasted;
  layers.push_back(std::make_shared<const PastedImage>(std::move(layer)));
  return WithLayers(std::move(layers));
}

}  // namespace pelmorant
