#include "model/settings/ScreenInkSettings.h"

#include "model/json/JsonRecord.h"

namespace pelmorant {
namespace {

std::int32_t InRangeOr(std::int32_t value, std::int32_t low, std::int32_t high, std::int32_t fallback) {
  return value >= low && value <= high ? value : fallback;
}

}  // namespace

ScreenInkSettings ScreenInkSettings::Valid() const {
  const ScreenInkSettings defaults;
  ScreenInkSettings valid = *this;
  if (!IsEnumMember(PenColor)) valid.PenColor = defaults.PenColor;
  valid.PenWidth = InRangeOr(PenWidth, 2, 20, defaults.PenWidth);
  valid.FadeSeconds = InRangeOr(FadeSeconds, 1, 30, defaults.FadeSeconds);
  valid.WhiteboardPercent = InRangeOr(WhiteboardPercent, 40, 95, defaults.WhiteboardPercent);
  if (!IsEnumMember(WaveColor)) valid.WaveColor = defaults.WaveColor;
  valid.TextSize = InRangeOr(TextSize, 12, 120, defaults.TextSize);
  return valid;
}

const JsonRecord<ScreenInkSettings>& DescribeJson(JsonTag<ScreenInkSettings>) {
  static const auto record = JsonRecord<ScreenInkSettings>()
                                 .Member("penColor", &ScreenInkSettings::PenColor)
                                 .Member("penWidth", &ScreenInkSettings::PenWidth)
                                 .Member("fadeSeconds", &ScreenInkSettings::FadeSeconds)
                                 .Member("whiteboardPercent", &ScreenInkSettings::WhiteboardPercent)
                                 .Member("waveColor", &ScreenInkSettings::WaveColor)
                                 .Member("fade", &ScreenInkSettings::Fade)
                                 .Member("textSize", &ScreenInkSettings::TextSize);
  return record;
}

}  // namespace pelmorant
