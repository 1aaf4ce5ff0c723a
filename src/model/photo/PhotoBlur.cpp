/*
 * Turns a rectangle dragged on the canvas into a set of chosen target pixels and hides them in one
 * of three ways. Apply builds an affine map from three probed points, runs it forwards to bound
 * the rectangle in target pixels and backwards to test each pixel centre, then passes the
 * selection to the fill for the style. The new pixels go into a new state, while every early exit
 * hands back the state it was given.
 */
#include "model/photo/PhotoBlur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/core/Rounding.h"
#include "model/photo/CopiedRows.h"

namespace pelmorant {
namespace {

// The affine map from canvas points to the target's pixels: origin + x E1 + y E2.
struct CanvasToTarget {
  PhotoPoint Origin, E1, E2;
  // The signed area, in target pixels, that one canvas unit square covers; negative when the
  // target is mirrored. Back divides by it.
  double Determinant = 0;

  PhotoPoint Forward(double x, double y) const {
    return {Origin.X + x * E1.X + y * E2.X, Origin.Y + x * E1.Y + y * E2.Y};
  }
  // Solves Forward for x and y by Cramer's rule, so it needs a determinant that is not zero.
  PhotoPoint Back(double x, double y) const {
    const double dx = x - Origin.X, dy = y - Origin.Y;
    return {(E2.Y * dx - E2.X * dy) / Determinant, (E1.X * dy - E1.Y * dx) / Determinant};
  }
};

// An affine map is fixed by where three points land: (0, 0) gives the origin, and the steps from
// it to the images of (1, 0) and (0, 1) give E1 and E2.
std::optional<CanvasToTarget> BlurMapping(const PhotoState& state, const std::optional<Guid>& layer) {
  const std::optional<PicturePoint> origin = state.PixelAt(layer, 0, 0);
  if (!origin) return std::nullopt;
  const PhotoPoint p0 = origin->Point, p1 = state.PixelAt(layer, 1, 0)->Point, p2 = state.PixelAt(layer, 0, 1)->Point;
  CanvasToTarget mapping{p0, {p1.X - p0.X, p1.Y - p0.Y}, {p2.X - p0.X, p2.Y - p0.Y}};
  mapping.Determinant = mapping.E1.X * mapping.E2.Y - mapping.E2.X * mapping.E1.Y;
  // Written as a negated comparison so that a NaN determinant is turned away along with a
  // near-zero one.
  if (!(std::abs(mapping.Determinant) >= 1e-12)) return std::nullopt;
  return mapping;
}

}  // namespace

PhotoStatePtr PhotoBlur::Apply(const PhotoState& state, const std::optional<Guid>& layer, PhotoRect rectangle,
                               PhotoBlurStyle style, ThreadPool& pool) {
  // Needs the state to be owned by a shared pointer already.
  PhotoStatePtr unchanged = state.shared_from_this();
  const double x = rectangle.X, y = rectangle.Y, rw = rectangle.Width, rh = rectangle.Height;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rw) || !std::isfinite(rh) || !(rw > 0) || !(rh > 0)) {
    return unchanged;
  }
  const std::optional<CanvasToTarget> mapping = BlurMapping(state, layer);
  if (!mapping) return unchanged;
  const PhotoPixels& target = layer ? state.Find(*layer)->Pixels : state.Pixels;
  const std::int32_t width = target.Width(), height = target.Height();

  // A turned rectangle becomes a slanted one in target pixels, so all four corners are needed for
  // its bounds.
  double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
  for (const PhotoPoint corner : {mapping->Forward(x, y), mapping->Forward(x + rw, y), mapping->Forward(x, y + rh),
                                  mapping->Forward(x + rw, y + rh)}) {
    left = std::min(left, corner.X);
    right = std::max(right, corner.X);
    top = std::min(top, corner.Y);
    bottom = std::max(bottom, corner.Y);
  }
  // Rounds outwards and then clamps to the target, with X1 and Y1 exclusive: bounds of 2.3 to 7.1
  // give X0 = 2 and X1 = 8.
  PixelSelection selection{ClampedIndex(std::floor(left), 0, width),
                           ClampedIndex(std::floor(top), 0, height),
                           ClampedIndex(std::ceil(right), 0, width),
                           ClampedIndex(std::ceil(bottom), 0, height),
                           {}};
  if (selection.X0 >= selection.X1 || selection.Y0 >= selection.Y1) return unchanged;

  // A pixel is chosen when its centre, seen on the canvas, lies in the rectangle, edges included.
  const std::size_t boxWidth = static_cast<std::size_t>(selection.Width());
  // The selection only views these bytes, so they must outlive the fill below. Each row writes its
  // own stretch, which lets the rows run in parallel without a lock.
  std::vector<std::uint8_t> chosen(boxWidth * static_cast<std::size_t>(selection.Height()));
  ParallelRows(pool, selection.Height(), [&](std::int32_t row) {
    for (std::size_t column = 0; column < boxWidth; ++column) {
      const PhotoPoint canvas =
          mapping->Back(selection.X0 + static_cast<double>(column) + 0.5, selection.Y0 + row + 0.5);
      chosen[static_cast<std::size_t>(row) * boxWidth + column] =
          canvas.X >= x && canvas.X <= x + rw && canvas.Y >= y && canvas.Y <= y + rh;
    }
  });
  // The box can hold pixels though no centre is inside: at scale 1, a rectangle from x = 2.6 to
  // 3.4 boxes columns 2 and 3, whose centres 2.5 and 3.5 both miss it.
  if (std::find(chosen.begin(), chosen.end(), 1) == chosen.end()) return unchanged;
  selection.Chosen = chosen;

  // The root of the determinant's size is the mean scale from canvas to target: a 100 x 60
  // rectangle with determinant 4 has a shorter side of 60 * 2 = 120 pixels.
  const std::int32_t radius = RadiusFor(width, height, std::min(rw, rh) * std::sqrt(std::abs(mapping->Determinant)));
  PhotoPixels hidden;
  switch (style) {
    case PhotoBlurStyle::Blur:
      hidden = Blurred(target, selection, radius, pool);
      break;
    case PhotoBlurStyle::Pixelate:
      hidden = Pixelated(target, selection, radius);
      break;
    case PhotoBlurStyle::BlackBar:
      hidden = BlackedOut(target, selection);
      break;
    default:
      return unchanged;
  }
  if (layer) return state.WithPastedPixels(*layer, hidden);
  return std::make_shared<const PhotoState>(hidden, state.Frame, state.Pasted, state.Adjustments);
}

// For 4000 x 3000 and size 200 the least is 27 and the fifth 40, so the radius is 40. The cap of
// 120 binds the fifth alone: a side of 30000 still gives 200. A NaN size counts as 0, leaving the
// least to decide.
std::int32_t PhotoBlur::RadiusFor(std::int32_t width, std::int32_t height, double size) {
  const double least = std::max(10.0, RoundHalfEven(std::max(width, height) / 150.0));
  const double fifth = std::isnan(size) ? 0 : RoundHalfEven(std::clamp(0.2 * size, 0.0, 120.0));
  return static_cast<std::int32_t>(std::max(least, fifth));
}

PhotoPixels PhotoBlur::BlackedOut(const PhotoPixels& picture, const PixelSelection& selection, ThreadPool& pool) {
  const auto bytes = CopiedRows(picture, selection.Y0, selection.Y1, pool, [&](std::int32_t y, std::uint8_t* row) {
    for (std::int32_t x = selection.X0; x < selection.X1; ++x) {
      if (!selection.Has(x, y)) continue;
      // The row starts at the picture's column 0, not at X0, so x is used as it stands.
      std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
      pixel[0] = pixel[1] = pixel[2] = 0;
      pixel[3] = 255;
    }
  });
  return PhotoPixels(bytes, picture.Width(), picture.Height());
}

}  // namespace pelmorant
