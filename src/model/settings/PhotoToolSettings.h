#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// One drawing tool's remembered options in the photo editor. Colours are "#RRGGBB".
struct PhotoDrawSettings {
  std::optional<std::string> Ink;
  std::optional<double> Thickness;
  // None for no fill.
  std::optional<std::string> Fill;

  static constexpr std::string_view kRecordName = "PhotoDrawSettings";
  static constexpr std::string_view kMemberNames[] = {"Ink", "Thickness", "Fill"};
  auto Members() const { return std::tie(Ink, Thickness, Fill); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoDrawSettings& a, const PhotoDrawSettings& b) { return RecordEquals(a, b); }
};

// The photo editor's remembered tool options ("photo" in "app.json"). Only the photo editor
// reads and writes them: enumerations are kept as member names and colours as "#RRGGBB" texts,
// and this record only carries them.
struct PhotoToolSettings {
  // Per drawing tool, keyed by the member name of the editor's mark kind.
  std::shared_ptr<const std::map<std::string, PhotoDrawSettings>> Drawing;
  std::optional<std::string> ArrowStyle;
  std::optional<std::string> TextFont;
  std::optional<double> TextSize;
  std::optional<std::string> TextInk;
  std::optional<std::string> TextFill;
  bool TextBackground = false;
  bool TextBold = false;
  bool TextItalic = false;
  bool TextUnderline = false;
  std::optional<std::string> TextAlign;
  std::optional<std::string> TextEffect;
  std::optional<std::string> NumberFill;
  std::optional<std::string> NumberOutline;
  std::optional<std::string> CalloutFill;
  std::optional<std::string> CalloutInk;
  std::optional<std::string> CalloutShape;
  std::optional<std::string> BlurStyle;
  // Recently used colours, in the editor's order.
  std::shared_ptr<const std::vector<std::string>> RecentColors;
  std::optional<double> NumberSize;
  std::optional<double> CalloutSize;

  static constexpr std::string_view kRecordName = "PhotoToolSettings";
  static constexpr std::string_view kMemberNames[] = {
      "Drawing",     "ArrowStyle",    "TextFont",    "TextSize",   "TextInk",      "TextFill",     "TextBackground",
      "TextBold",    "TextItalic",    "TextUnderline", "TextAlign", "TextEffect",  "NumberFill",   "NumberOutline",
      "CalloutFill", "CalloutInk",    "CalloutShape", "BlurStyle", "RecentColors", "NumberSize",   "CalloutSize"};
  auto Members() const {
    return std::tie(Drawing, ArrowStyle, TextFont, TextSize, TextInk, TextFill, TextBackground, TextBold, TextItalic,
                    TextUnderline, TextAlign, TextEffect, NumberFill, NumberOutline, CalloutFill, CalloutInk,
                    CalloutShape, BlurStyle, RecentColors, NumberSize, CalloutSize);
  }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoToolSettings& a, const PhotoToolSettings& b) { return RecordEquals(a, b); }
};

const JsonRecord<PhotoDrawSettings>& DescribeJson(JsonTag<PhotoDrawSettings>);
const JsonRecord<PhotoToolSettings>& DescribeJson(JsonTag<PhotoToolSettings>);

}  // namespace pelmorant
