#include "model/settings/BubbleSettings.h"

#include <algorithm>
#include <cmath>

#include "model/json/JsonRecord.h"

namespace pelmorant {
namespace {

double ClampOr(double value, double low, double high, double ifNaN) {
  return std::isnan(value) ? ifNaN : std::clamp(value, low, high);
}

}  // namespace

BubbleSettings BubbleSettings::Valid() const {
  BubbleSettings valid = *this;
  if (!IsEnumMember(Shape)) valid.Shape = BubbleShape::Circle;
  if (!IsEnumMember(Crop)) valid.Crop = BubbleCrop::Center;
  valid.Size = std::clamp(Size, kMinSize, kMaxSize);
  valid.Zoom = ClampOr(Zoom, 1.0, 4.0, 1.0);
  valid.PanX = ClampOr(PanX, 0.0, 1.0, 0.5);
  valid.PanY = ClampOr(PanY, 0.0, 1.0, 0.5);
  return valid;
}

const JsonRecord<BubbleSettings>& DescribeJson(JsonTag<BubbleSettings>) {
  static const auto record = JsonRecord<BubbleSettings>()
                                 .Member("shape", &BubbleSettings::Shape)
                                 .Member("size", &BubbleSettings::Size)
                                 .Member("x", &BubbleSettings::X)
                                 .Member("y", &BubbleSettings::Y)
                                 .Member("crop", &BubbleSettings::Crop)
                                 .Member("mirror", &BubbleSettings::Mirror)
                                 .Member("zoom", &BubbleSettings::Zoom)
                                 .Member("panX", &BubbleSettings::PanX)
                                 .Member("panY", &BubbleSettings::PanY)
                                 .Member("snapToCorner", &BubbleSettings::SnapToCorner);
  return record;
}

}  // namespace pelmorant
