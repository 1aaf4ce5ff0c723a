// The area brush of the photo view model: the mask painted over the base picture or one pasted
// picture for the area removal, the strokes drawn over it, and when the mask is forgotten.
#include <algorithm>
#include <cmath>

#include "model/photo/AreaMask.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

double PhotoViewModel::BrushSize() const {
  CheckThread("BrushSize");
  return brushSize_;
}

// Sizes outside 1 to 1000 are pulled to the nearest end, so 0 becomes 1. The value is a diameter
// in the coordinates that PaintAt receives, and Dab halves and scales it into pixels of the masked
// picture.
void PhotoViewModel::SetBrushSize(double size) {
  CheckThread("SetBrushSize");
  Set(brushSize_, std::clamp(size, 1.0, 1000.0), "BrushSize");
}

bool PhotoViewModel::HasAreaMask() const {
  CheckThread("HasAreaMask");
  return hasAreaMask_;
}

const std::vector<PhotoViewModel::AreaStroke>& PhotoViewModel::AreaStrokes() const {
  CheckThread("AreaStrokes");
  return areaStrokes_;
}

// Begins a stroke with one dab. The mask is made on the first press, one byte per pixel of the
// tool's target layer or, without one, of the base picture. Later strokes keep painting into that
// same mask.
void PhotoViewModel::PaintAt(double x, double y) {
  CheckThread("PaintAt");
  const PhotoStatePtr committed = Committed();
  if (tool_ != PhotoTool::RemoveArea || aiBusy_ || !committed) return;
  const bool made = !areaMask_;
  if (made) {
    const PhotoLayer target = ToolTarget();
    const PhotoPixels& pixels = target ? target->Pixels : committed->Pixels;
    maskTarget_ = target ? std::optional(target->Id) : std::nullopt;
    areaMask_ = std::make_shared<PhotoPixels::Bytes>(std::size_t(pixels.Width()) * std::size_t(pixels.Height()), 0);
    // The committed state is remembered with the mask, so that KeepAreaMaskOnlyIfStillValid can
    // tell whether the picture has changed since.
    maskState_ = committed;
  }
  strokeActive_ = Dab(x, y);
  if (strokeActive_) {
    hasAreaMask_ = true;
    areaStrokes_.push_back({brushSize_, {{x, y}}});
    Notify({"HasAreaMask", "AreaStrokes"});
  } else if (made) {
    // A first dab that paints nothing drops the mask it has just made, so the next press chooses
    // its target afresh.
    ForgetAreaMask();
  }
}

void PhotoViewModel::PaintTo(double x, double y) {
  CheckThread("PaintTo");
  // A drag without an active stroke starts one here, for instance after a press that missed the
  // picture.
  if (!strokeActive_ || !areaMask_ || !Committed()) {
    PaintAt(x, y);
    return;
  }
  if (tool_ != PhotoTool::RemoveArea || aiBusy_) return;
  AreaStroke& stroke = areaStrokes_.back();
  const PhotoPoint last = stroke.Points.back();
  const double distance = std::hypot(x - last.X, y - last.Y);
  // Dabs lie at most a quarter of the brush apart, so a fast drag leaves no gaps. With brush 40
  // the spacing is 10, and a move of 25 gives three dabs, at a third, two thirds and the whole
  // way. A move of zero length gives no dabs, so the division by dabs is not reached.
  const double spacing = std::max(0.5, brushSize_ * 0.25);
  const auto dabs = static_cast<std::int64_t>(std::ceil(distance / spacing));
  for (std::int64_t i = 1; i <= dabs; ++i) {
    const double t = double(i) / double(dabs);
    if (Dab(last.X + (x - last.X) * t, last.Y + (y - last.Y) * t)) hasAreaMask_ = true;
  }
  stroke.Points.push_back({x, y});
  Notify({"HasAreaMask", "AreaStrokes"});
}

// Needs an existing mask and a committed picture. It maps the point into the target's own pixels
// and paints an ellipse there: brush 40 at a scale of 2 gives a radius of 40 pixels. A missing
// target layer or a point that maps to no pixel returns false.
bool PhotoViewModel::Dab(double x, double y) {
  const PhotoStatePtr committed = Committed();
  const PhotoLayer layer = maskTarget_ ? committed->Find(*maskTarget_) : nullptr;
  if (maskTarget_ && !layer) return false;
  const PhotoPixels& pixels = layer ? layer->Pixels : committed->Pixels;
  const std::optional<PicturePoint> at = committed->PixelAt(maskTarget_, x, y);
  if (!at) return false;
  return AreaMask::Paint(*areaMask_, pixels.Width(), pixels.Height(), at->Point.X, at->Point.Y,
                         at->ScaleX * brushSize_ / 2, at->ScaleY * brushSize_ / 2);
}

// Drops the mask data alone. The strokes, the flags and the notification are left to
// ClearAreaMask.
void PhotoViewModel::ForgetAreaMask() {
  areaMask_.reset();
  maskState_.reset();
  maskTarget_.reset();
}

void PhotoViewModel::ClearAreaMask() {
  CheckThread("ClearAreaMask");
  // This comes before the early return, so a leftover removal error goes away even when nothing is
  // painted.
  if (lastAiTool_ == PhotoAiTool::RemoveArea && !aiBusy_ && aiError_) SetAiError(std::nullopt);
  if (!areaMask_ && areaStrokes_.empty()) return;
  ForgetAreaMask();
  hasAreaMask_ = false;
  strokeActive_ = false;
  areaStrokes_.clear();
  Notify({"HasAreaMask", "AreaStrokes"});
}

// States are compared by pointer, so any newly committed state discards the mask, as does a change
// of the tool's target.
void PhotoViewModel::KeepAreaMaskOnlyIfStillValid() {
  CheckThread("KeepAreaMaskOnlyIfStillValid");
  if (!areaMask_) return;
  const PhotoLayer target = ToolTarget();
  const std::optional<Guid> targetId = target ? std::optional(target->Id) : std::nullopt;
  if (Committed() != maskState_ || targetId != maskTarget_) ClearAreaMask();
}

}  // namespace pelmorant
