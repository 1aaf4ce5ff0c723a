/*
 * Finds the layers under a canvas point or rectangle and erases marks along a stroke. Canvas
 * points go through Frame.ToSource and then the layer's ToLocal, after which Paints reads the
 * layer's pixels. The point searches walk Pasted from its end, so the topmost layer wins.
 * EraseMarks samples its stroke with the same Paints test and builds a new state only when a mark
 * is dropped.
 */
#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"
#include "model/photo/PhotoState.h"

namespace pelmorant {
namespace {

// How far beside its paint a layer is hit, in layer pixels: min(64, ceiling(tolerance)) for
// drawn marks, else 0.
std::int32_t ReachOf(const PastedImage& layer, double tolerance) {
  if (!layer.Mark || !layer.Mark->IsDrawn()) return 0;
  return ClampedIndex(std::ceil(tolerance), 0, 64);
}

}  // namespace

// Looks for a pixel with nonzero alpha in a square around the point: a drawn mark with tolerance
// 2.3 has reach 3, so 7 x 7 pixels are searched.
bool PhotoState::Paints(const PastedImage& layer, double x, double y, double tolerance) {
  const PhotoPoint local = layer.ToLocal(x, y);
  const std::int32_t reach = ReachOf(layer, tolerance);
  const std::int32_t width = layer.Pixels.Width(), height = layer.Pixels.Height();
  // Must come before the casts below, because converting a non-finite or out-of-range double to an
  // integer is undefined.
  if (!std::isfinite(local.X) || !std::isfinite(local.Y) || local.X < -reach || local.Y < -reach ||
      local.X >= width + reach || local.Y >= height + reach) {
    return false;
  }
  // Text is hit anywhere in its box, also between the letters.
  if (layer.Mark && layer.Mark->Kind == PhotoMarkKind::Text) return true;
  const auto column = static_cast<std::int32_t>(std::floor(local.X)),
             row = static_cast<std::int32_t>(std::floor(local.Y));
  const std::uint8_t* bytes = layer.Pixels.Bgra()->data();
  for (std::int32_t py = std::max(0, row - reach); py <= std::min(row + reach, height - 1); ++py) {
    for (std::int32_t px = std::max(0, column - reach); px <= std::min(column + reach, width - 1); ++px) {
      if (bytes[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + px) * 4 + 3] != 0) return true;
    }
  }
  return false;
}

// Tells the inside of a filled rectangle or ellipse from its outline, which is widened inwards by
// half the stroke and the tolerance. For points (0, 0) and (100, 60), thickness 4 and tolerance 3,
// the inset is 5 and the inside reaches 45 x 25 from the centre.
bool PhotoState::InsideFill(const PastedImage& layer, double x, double y, double tolerance) {
  if (!layer.Mark || !layer.MarkAnchor || !layer.Mark->ShapeFill || layer.Mark->Points->empty()) return false;
  const PhotoMark& mark = *layer.Mark;
  if (mark.Kind != PhotoMarkKind::Rectangle && mark.Kind != PhotoMarkKind::Ellipse) return false;
  const PhotoPoint local = layer.ToLocal(x, y);
  const PhotoPoint first = mark.Points->front(), last = mark.Points->back();
  const double inset = mark.Thickness / 2 + tolerance;
  const double halfWidth = std::abs(last.X - first.X) / 2 - inset, halfHeight = std::abs(last.Y - first.Y) / 2 - inset;
  // A shape too small to have an inside counts as all outline; the negated form also rejects NaN.
  if (!(halfWidth > 0) || !(halfHeight > 0)) return false;
  const double u = (local.X - (layer.MarkAnchor->X + (first.X + last.X) / 2)) / halfWidth;
  const double v = (local.Y - (layer.MarkAnchor->Y + (first.Y + last.Y) / 2)) / halfHeight;
  if (mark.Kind == PhotoMarkKind::Ellipse) return u * u + v * v < 1;
  return std::abs(u) < 1 && std::abs(v) < 1;
}

PhotoLayer PhotoState::PastedAt(double x, double y, double tolerance) const {
  const PhotoPoint source = Frame.ToSource(x, y);
  for (auto layer = Pasted->rbegin(); layer != Pasted->rend(); ++layer) {
    // Marks are hit by their paint, pasted pictures by their whole pose on the canvas, so a
    // picture's transparent parts count too.
    const bool hit = (*layer)->Mark ? Paints(**layer, source.X, source.Y, tolerance)
                                    : Frame.PoseOnCanvas((*layer)->Placement).Contains(x, y);
    if (hit) return *layer;
  }
  return nullptr;
}

PhotoLayer PhotoState::MarkAt(double x, double y, double tolerance, bool outlineOnly) const {
  const PhotoPoint source = Frame.ToSource(x, y);
  for (auto layer = Pasted->rbegin(); layer != Pasted->rend(); ++layer) {
    if (!(*layer)->Mark || !Paints(**layer, source.X, source.Y, tolerance)) continue;
    // Moves on to the layers below, so a mark seen through another's filled inside can still be
    // found.
    if (outlineOnly && InsideFill(**layer, source.X, source.Y, tolerance)) continue;
    return *layer;
  }
  return nullptr;
}

std::vector<Guid> PhotoState::PastedIn(const PhotoRect& r) const {
  std::vector<Guid> ids;
  for (const PhotoLayer& layer : *Pasted) {
    const PhotoRect b = Frame.PoseOnCanvas(layer->Placement).Bounds();
    // Boxes that only touch count as overlapping.
    if (b.X <= r.X + r.Width && r.X <= b.X + b.Width && b.Y <= r.Y + r.Height && r.Y <= b.Y + b.Height) {
      ids.push_back(layer->Id);
    }
  }
  return ids;
}

// Narrows the part t0 to t1 of the segment edge by edge; negative p enters the box, positive p
// leaves it. From (-10, 5) to (30, 5) in a box 0 to 20, t runs from 0.25 to 0.75, giving (0, 5) to
// (20, 5).
std::optional<std::pair<PhotoPoint, PhotoPoint>> PhotoState::Clip(double x0, double y0, double x1, double y1,
                                                                  double left, double top, double right,
                                                                  double bottom) {
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const std::pair<double, double> edges[] = {{-dx, x0 - left}, {dx, right - x0}, {-dy, y0 - top}, {dy, bottom - y0}};
  for (const auto& [p, q] : edges) {
    // Parallel to this edge: the segment is wholly outside it or not limited by it.
    if (p == 0) {
      if (q < 0) return std::nullopt;
      continue;
    }
    const double r = q / p;
    if (p < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  if (t0 > t1) return std::nullopt;
  return std::pair{PhotoPoint{x0 + t0 * dx, y0 + t0 * dy}, PhotoPoint{x0 + t1 * dx, y0 + t1 * dy}};
}

PhotoStatePtr PhotoState::EraseMarks(double x0, double y0, double x1, double y1, double radius) const {
  PhotoStatePtr unchanged = shared_from_this();
  for (const double v : {x0, y0, x1, y1, radius}) {
    if (!std::isfinite(v)) return unchanged;
  }
  const PhotoSize canvas = Frame.CanvasSize();
  // Clipping bounds the number of samples for strokes that run far off the canvas; the margin of
  // one radius keeps passes just beside the edge.
  const auto clipped = Clip(x0, y0, x1, y1, -radius, -radius, canvas.Width + radius, canvas.Height + radius);
  if (!clipped) return unchanged;
  const PhotoPoint start = clipped->first, end = clipped->second;
  const double length = std::max(std::abs(end.X - start.X), std::abs(end.Y - start.Y));
  const std::int32_t reach = ClampedIndex(std::ceil(radius), 0, 64);

  const PhotoLayers& layers = *Pasted;
  // Whether a pasted picture above layer `below` has paint at the source point.
  const auto shielded = [&](std::size_t below, PhotoPoint q) {
    // Marks above do not shield, so one stroke can erase several marks that overlap.
    for (std::size_t above = below + 1; above < layers.size(); ++above) {
      if (!layers[above]->Mark && Paints(*layers[above], q.X, q.Y, 0)) return true;
    }
    return false;
  };
  const auto erased = [&](std::size_t index) {
    const PastedImage& layer = *layers[index];
    double step = 1;
    if (layer.Mark->IsDrawn()) {
      // The search square lets samples lie further apart: at 2 canvas units per layer pixel and
      // reach 9, the step is 2 * 4 = 8, and a length of 20 takes 4 samples.
      step = std::min(layer.Placement.Width / layer.Pixels.Width(), layer.Placement.Height / layer.Pixels.Height()) *
             std::max(1, reach / 2);
    }
    const double samples = std::ceil(length / std::max(0.001, step));
    const auto n = SaturatingCast<std::int64_t>(samples);
    for (std::int64_t k = 0; k <= n; ++k) {
      // A stroke of no length has n = 0 and is tested once, without dividing by zero.
      const double t = n == 0 ? 0 : static_cast<double>(k) / static_cast<double>(n);
      const PhotoPoint q = Frame.ToSource(start.X + t * (end.X - start.X), start.Y + t * (end.Y - start.Y));
      if (Paints(layer, q.X, q.Y, radius) && !shielded(index, q)) return true;
    }
    return false;
  };

  PhotoLayers kept;
  for (std::size_t index = 0; index < layers.size(); ++index) {
    // The Mark test must come first, because erased reads layer.Mark.
    if (!layers[index]->Mark || !erased(index)) kept.push_back(layers[index]);
  }
  if (kept.size() == layers.size()) return unchanged;
  return WithLayers(std::move(kept));
}

}  // namespace pelmorant
