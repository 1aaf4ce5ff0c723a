/*
 * Converts points, crops and layer poses between a source picture and the canvas it is edited on.
 * ToCanvas mirrors, turns and then straightens about the centre; ToSource undoes these steps in
 * reverse order, so the two must change together. Edits work on a copy of the frame. Crop is held
 * in canvas units, so a turn or flip carries it over using the canvas size from before the edit.
 */
#include "model/photo/PhotoFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmorant {

namespace {

bool MovesLeftEdge(DragHandle handle) { return handle == DragHandle::TopLeft || handle == DragHandle::BottomLeft; }
bool MovesTopEdge(DragHandle handle) { return handle == DragHandle::TopLeft || handle == DragHandle::TopRight; }

PhotoPoint Centre(PhotoSize size) { return {size.Width / 2, size.Height / 2}; }

}  // namespace

PhotoFrame PhotoFrame::Start(std::int32_t sourceWidth, std::int32_t sourceHeight) {
  return {sourceWidth, sourceHeight, 0, false, 0, PhotoRect{0, 0, double(sourceWidth), double(sourceHeight)}};
}

PhotoSize PhotoFrame::OrientedSize() const {
  if (Turns % 2 != 0) return {double(SourceHeight), double(SourceWidth)};
  return {double(SourceWidth), double(SourceHeight)};
}

double PhotoFrame::Radians() const { return Angle * std::numbers::pi / 180; }

// Absolute values, since a bounding box has the same size for a tilt either way; the point
// conversions need the sign and call std::sin themselves.
PhotoPoint PhotoFrame::CosSin() const {
  if (Angle == 0) return {1, 0};
  return {std::abs(std::cos(Radians())), std::abs(std::sin(Radians()))};
}

PhotoSize PhotoFrame::CanvasSize() const {
  const auto [w, h] = OrientedSize();
  const auto [c, s] = CosSin();
  return {w * c + h * s, h * c + w * s};
}

PhotoFrame PhotoFrame::RotateRight() const {
  const PhotoSize canvas = CanvasSize();
  PhotoFrame turned = *this;
  turned.Turns = (Turns + 1) % 4;
  // The old bottom edge becomes the left edge: on a 400 x 300 canvas the crop (10, 20, 100, 50)
  // becomes (230, 10, 50, 100).
  turned.Crop = {canvas.Height - Crop.Y - Crop.Height, Crop.X, Crop.Height, Crop.Width};
  return turned;
}

PhotoFrame PhotoFrame::RotateLeft() const {
  const PhotoSize canvas = CanvasSize();
  PhotoFrame turned = *this;
  turned.Turns = (Turns + 3) % 4;
  turned.Crop = {Crop.Y, canvas.Width - Crop.X - Crop.Width, Crop.Height, Crop.Width};
  return turned;
}

// Mirroring reverses the sense of rotation, so turns and angle are negated: Turns 1 becomes 3, and
// % 4 keeps 0 at 0.
PhotoFrame PhotoFrame::FlipHorizontal() const {
  PhotoFrame flipped = *this;
  flipped.Mirrored = !Mirrored;
  flipped.Turns = (4 - Turns) % 4;
  flipped.Angle = -Angle;
  flipped.Crop.X = CanvasSize().Width - Crop.X - Crop.Width;
  return flipped;
}

PhotoFrame PhotoFrame::FlipVertical() const { return FlipHorizontal().RotateRight().RotateRight(); }

PhotoFrame PhotoFrame::WithAngle(std::int32_t angle, CropAspect aspect) const {
  PhotoFrame straightened = *this;
  straightened.Angle = std::clamp(angle, -45, 45);
  // LargestCrop reads Angle, so the new angle must already be set on the copy.
  straightened.Crop = straightened.LargestCrop(aspect);
  return straightened;
}

PhotoRect PhotoFrame::LargestCrop(CropAspect aspect) const {
  const auto [W, H] = OrientedSize();
  const auto [c, s] = CosSin();
  double w = 0, h = 0;
  if (const auto r = CropAspects::Ratio(aspect)) {
    // A tilted w x h crop spans w c + h s by w s + h c; with h = w / r, each picture side sets one
    // limit on w.
    w = std::min(W / (s / *r + c), H / (c / *r + s));
    h = w / *r;
  } else {
    const double shorter = std::min(W, H), longer = std::max(W, H);
    // Here the shorter side alone limits the crop: at 45 degrees a 400 x 300 picture gives x = 150
    // and sides of about 212. The second test keeps d below from being zero. Otherwise both spans
    // are solved to equal W and H.
    if (shorter <= 2 * s * c * longer || std::abs(s - c) < 1e-10) {
      const double x = shorter / 2;
      w = W >= H ? x / s : x / c;
      h = W >= H ? x / c : x / s;
    } else {
      const double d = c * c - s * s;
      w = (W * c - H * s) / d;
      h = (H * c - W * s) / d;
    }
  }
  const PhotoSize canvas = CanvasSize();
  return {(canvas.Width - w) / 2, (canvas.Height - h) / 2, w, h};
}

PhotoFrame PhotoFrame::DragCrop(PhotoRect start, DragHandle handle, double dx, double dy, CropAspect aspect) const {
  const auto [x, y, w, h] = start;
  const PhotoSize canvas = CanvasSize();
  PhotoFrame dragged = *this;
  if (handle == DragHandle::Move) {
    // The inner max keeps the clamp's upper bound from falling below 0; a crop larger than the
    // canvas stays at 0.
    dragged.Crop = {std::clamp(x + dx, 0.0, std::max(0.0, canvas.Width - w)),
                    std::clamp(y + dy, 0.0, std::max(0.0, canvas.Height - h)), w, h};
    return dragged;
  }
  const bool left = MovesLeftEdge(handle), top = MovesTopEdge(handle);
  const double anchorX = left ? x + w : x, anchorY = top ? y + h : y;
  const double edgeX = std::clamp((left ? x : x + w) + dx, 0.0, canvas.Width);
  const double edgeY = std::clamp((top ? y : y + h) + dy, 0.0, canvas.Height);
  const double roomX = left ? anchorX : canvas.Width - anchorX;
  const double roomY = top ? anchorY : canvas.Height - anchorY;
  double width = std::max(8.0, left ? anchorX - edgeX : edgeX - anchorX);
  double height = std::max(8.0, top ? anchorY - edgeY : edgeY - anchorY);
  if (const auto r = CropAspects::Ratio(aspect)) {
    // The side dragged further in proportion leads: from 200 x 100 at ratio 2, a drag of (50, 10)
    // gives 0.25 against 0.1, so width 250 sets height 125.
    const bool widthLed = std::abs(dx) / w >= std::abs(dy) / h;
    const double wanted = widthLed ? width : height * *r;
    if (wanted > roomX) {
      height = roomX / *r;
    } else if (widthLed) {
      height = width / *r;
    }
    // Tested after the width limit, as that can still leave too much height: with ratio 2, room
    // 300 x 100 and 400 wanted, height 150 is cut to 100 and width to 200.
    if (height > roomY) {
      height = roomY;
      width = roomY * *r;
    } else {
      width = wanted > roomX ? roomX : wanted;
    }
  }
  dragged.Crop = {left ? anchorX - width : anchorX, top ? anchorY - height : anchorY, width, height};
  return dragged;
}

PhotoPoint PhotoFrame::ToCanvas(double x, double y) const {
  if (Mirrored) x = SourceWidth - x;
  double w = SourceWidth, h = SourceHeight;
  for (std::int32_t turn = 0; turn < Turns; ++turn) {
    // In a 400 x 300 picture (10, 20) turns to (280, 10); the sizes swap for the next turn.
    const double turnedX = h - y;
    y = x;
    x = turnedX;
    std::swap(w, h);
  }
  const PhotoPoint oriented = Centre(OrientedSize()), canvas = Centre(CanvasSize());
  PhotoPoint p{x - oriented.X, y - oriented.Y};
  if (Angle != 0) p = Rotated(p, std::cos(Radians()), std::sin(Radians()));
  return {p.X + canvas.X, p.Y + canvas.Y};
}

PhotoPoint PhotoFrame::ToSource(double x, double y) const {
  const PhotoPoint oriented = Centre(OrientedSize()), canvas = Centre(CanvasSize());
  PhotoPoint p{x - canvas.X, y - canvas.Y};
  if (Angle != 0) p = Rotated(p, std::cos(Radians()), -std::sin(Radians()));
  x = p.X + oriented.X;
  y = p.Y + oriented.Y;
  auto [w, h] = OrientedSize();
  for (std::int32_t turn = 0; turn < Turns; ++turn) {
    const double turnedX = y;
    y = w - x;
    x = turnedX;
    std::swap(w, h);
  }
  if (Mirrored) x = SourceWidth - x;
  return {x, y};
}

PastedPose PhotoFrame::PoseOnCanvas(const PastedPose& placement) const {
  const PhotoPoint centre = ToCanvas(placement.X, placement.Y);
  // A mirrored frame reverses the layer's own angle: with Angle 10, one turn and a layer at 30,
  // the pose is 100 - 30 = 70, and PlacementOf gets back 100 - 70 = 30.
  const double turned = Angle + 90.0 * Turns;
  return {centre.X,
          centre.Y,
          placement.Width,
          placement.Height,
          PastedPose::Normalize(turned + (Mirrored ? -placement.Angle : placement.Angle)),
          placement.Mirrored != Mirrored};
}

PastedPose PhotoFrame::PlacementOf(const PastedPose& onCanvas) const {
  const PhotoPoint centre = ToSource(onCanvas.X, onCanvas.Y);
  const double turned = Angle + 90.0 * Turns;
  return {centre.X,
          centre.Y,
          onCanvas.Width,
          onCanvas.Height,
          PastedPose::Normalize(Mirrored ? turned - onCanvas.Angle : onCanvas.Angle - turned),
          onCanvas.Mirrored != Mirrored};
}

}  // namespace pelmorant
