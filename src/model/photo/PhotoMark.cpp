/*
 * Builds mark descriptions and scales them. Drawn stores a stroke relative to its first point, so
 * the mark holds no position and the caller must keep that point. Point lists are shared and
 * constant, so changing points means making a new list, as Scaled does.
 */
#include "model/photo/PhotoMark.h"

#include "model/core/ArgumentError.h"

namespace pelmorant {

const std::shared_ptr<const PhotoPoints>& NoPhotoPoints() {
  // Made once, on the first call; each later call returns the same pointer.
  static const auto none = std::make_shared<const PhotoPoints>();
  return none;
}

bool PhotoMark::IsDrawn() const {
  switch (Kind) {
    case PhotoMarkKind::Pen:
    case PhotoMarkKind::Highlighter:
    case PhotoMarkKind::Arrow:
    case PhotoMarkKind::Rectangle:
    case PhotoMarkKind::Ellipse:
      return true;
    default:
      return false;
  }
}

PhotoMark PhotoMark::TextMark(std::string text, double fontSize, std::string fontFamily, PhotoColor ink,
                              PhotoColor fill, bool noFill) {
  PhotoMark mark;
  mark.Kind = PhotoMarkKind::Text;
  mark.Text = std::move(text);
  mark.FontSize = fontSize;
  mark.Fill = fill;
  mark.Outline = fill;
  mark.Ink = ink;
  mark.FontFamily = std::move(fontFamily);
  mark.NoFill = noFill;
  return mark;
}

PhotoMark PhotoMark::Drawn(PhotoMarkKind kind, std::span<const PhotoPoint> points, PhotoColor ink, double thickness) {
  // Must precede front() and back(), which are undefined on an empty span.
  if (points.empty()) throw ArgumentError("A drawn mark needs at least one point.", "points");
  PhotoMark mark;
  mark.Kind = kind;
  mark.Fill = ink;
  mark.Outline = ink;
  mark.Ink = ink;
  mark.Thickness = thickness;
  const PhotoPoint first = points.front();
  const auto relative = [&](PhotoPoint p) { return PhotoPoint{p.X - first.X, p.Y - first.Y}; };
  PhotoPoints kept;
  if (kind == PhotoMarkKind::Pen || kind == PhotoMarkKind::Highlighter) {
    kept.reserve(points.size());
    for (const PhotoPoint p : points) kept.push_back(relative(p));
  } else {
    // Points (10, 20), (15, 30) and (40, 60) become (0, 0) and (30, 40); a single point is stored
    // twice, so the list has two entries.
    kept = {relative(first), relative(points.back())};
  }
  mark.Points = std::make_shared<const PhotoPoints>(std::move(kept));
  return mark;
}

PhotoMark PhotoMark::Scaled(double factor) const {
  PhotoMark scaled = *this;
  scaled.FontSize = FontSize * factor;
  scaled.TailX = TailX * factor;
  scaled.TailY = TailY * factor;
  scaled.Thickness = Thickness * factor;
  PhotoPoints points;
  points.reserve(Points->size());
  for (const PhotoPoint p : *Points) points.push_back({p.X * factor, p.Y * factor});
  // A new list even at factor 1 or without points, so the copy does not compare equal to its
  // source.
  scaled.Points = std::make_shared<const PhotoPoints>(std::move(points));
  return scaled;
}

}  // namespace pelmorant
