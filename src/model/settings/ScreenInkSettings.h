#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/ink/InkColor.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// Screen Ink's pen, fading, whiteboard and text choices ("screenInk" in "app.json").
struct ScreenInkSettings {
  InkColor PenColor = InkColor::Red;
  std::int32_t PenWidth = 4;
  // Seconds after which fading strokes fade.
  std::int32_t FadeSeconds = 4;
  // The whiteboard's width and height as a percentage of the screen's.
  std::int32_t WhiteboardPercent = 70;
  // The colour of click waves.
  InkColor WaveColor = InkColor::Yellow;
  bool Fade = false;
  std::int32_t TextSize = 32;

  // Each value out of its range becomes its default (not the nearest bound): a colour naming no
  // member, PenWidth outside 2..20, FadeSeconds outside 1..30, WhiteboardPercent outside 40..95,
  // TextSize outside 12..120.
  ScreenInkSettings Valid() const;

  static constexpr std::string_view kRecordName = "ScreenInkSettings";
  static constexpr std::string_view kMemberNames[] = {"PenColor",  "PenWidth", "FadeSeconds", "WhiteboardPercent",
                                                      "WaveColor", "Fade",     "TextSize"};
  auto Members() const { return std::tie(PenColor, PenWidth, FadeSeconds, WhiteboardPercent, WaveColor, Fade, TextSize); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenInkSettings& a, const ScreenInkSettings& b) { return RecordEquals(a, b); }
};

const JsonRecord<ScreenInkSettings>& DescribeJson(JsonTag<ScreenInkSettings>);

}  // namespace pelmorant
