// The remembered tool settings of the photo view model: what goes into the preferences' "photo"
// member, reading it back with a default for every missing or invalid value, and telling the
// owner once per real change.
#include <algorithm>
#include <charconv>

#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

constexpr PhotoMarkKind kDrawnKinds[] = {PhotoMarkKind::Pen, PhotoMarkKind::Highlighter, PhotoMarkKind::Arrow,
                                         PhotoMarkKind::Rectangle, PhotoMarkKind::Ellipse};

template <typename E>
std::optional<std::string> NameOf(E value) {
  return std::string(EnumName(value).value_or(""));
}

// The stored colour when it parses, else the fallback.
PhotoColor ColourOr(const std::optional<std::string>& text, PhotoColor fallback) {
  PhotoColor colour;
  return PhotoColor::TryParseHex(text, colour) ? colour : fallback;
}

// The stored size when it lies within lowest..highest, else automatic.
std::optional<double> SizeWithin(const std::optional<double>& size, double lowest, double highest) {
  return size && *size >= lowest && *size <= highest ? size : std::nullopt;
}

}  // namespace

std::optional<std::int32_t> PhotoViewModel::DecimalNumber(std::string_view text) {
  std::int32_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return !text.empty() && error == std::errc() && stop == end ? std::optional(number) : std::nullopt;
}

void PhotoViewModel::SetToolSettingsChanged(ToolSettingsCallback changed) {
  CheckThread("SetToolSettingsChanged");
  toolSettingsChanged_ = std::move(changed);
}

PhotoToolSettings PhotoViewModel::ToolSettings() const {
  CheckThread("ToolSettings");
  auto drawing = std::make_shared<std::map<std::string, PhotoDrawSettings>>();
  for (const PhotoMarkKind kind : kDrawnKinds) {
    const DrawStyle& style = StyleOf(kind);
    (*drawing)[std::string(*EnumName(kind))] = {style.Ink.Hex(), style.Thickness,
                                                style.Fill ? std::optional(style.Fill->Hex()) : std::nullopt};
  }
  auto recent = std::make_shared<std::vector<std::string>>();
  for (const PhotoColor& colour : recentColors_) recent->push_back(colour.Hex());
  PhotoToolSettings settings;
  settings.Drawing = std::move(drawing);
  settings.ArrowStyle = NameOf(arrowStyle_);
  settings.TextFont = textFont_;
  settings.TextSize = textSize_;
  settings.TextInk = textInk_.Hex();
  settings.TextFill = textFill_.Hex();
  settings.TextBackground = textBackground_;
  settings.TextBold = textBold_;
  settings.TextItalic = textItalic_;
  settings.TextUnderline = textUnderline_;
  settings.TextAlign = NameOf(textAlign_);
  settings.TextEffect = NameOf(textEffect_);
  settings.NumberFill = numberFill_.Hex();
  settings.NumberOutline = numberOutline_.Hex();
  settings.CalloutFill = calloutFill_.Hex();
  settings.CalloutInk = calloutInk_.Hex();
  settings.CalloutShape = NameOf(calloutShape_);
  settings.BlurStyle = NameOf(blurStyle_);
  settings.RecentColors = std::move(recent);
  settings.NumberSize = numberSize_;
  settings.CalloutSize = calloutSize_;
  return settings;
}

void PhotoViewModel::RestoreToolSettings(const std::optional<PhotoToolSettings>& settings) {
  CheckThread("RestoreToolSettings");
  if (!settings) return;
  for (const PhotoMarkKind kind : kDrawnKinds) {
    PhotoDrawSettings stored;
    if (settings->Drawing) {
      const auto found = settings->Drawing->find(std::string(*EnumName(kind)));
      if (found != settings->Drawing->end()) stored = found->second;
    }
    DrawStyle& style = StyleOf(kind);
    style.Ink = ColourOr(stored.Ink, style.Ink);
    style.Thickness = SizeWithin(stored.Thickness, 1, 100);
    PhotoColor fill;
    style.Fill = PhotoColor::TryParseHex(stored.Fill, fill) ? std::optional(fill) : std::nullopt;
  }
  arrowStyle_ = EnumOr(settings->ArrowStyle, pelmorant::ArrowStyle::Straight);
  const bool knownFont =
      settings->TextFont && std::find(Fonts.begin(), Fonts.end(), *settings->TextFont) != Fonts.end();
  textFont_ = knownFont ? *settings->TextFont : std::string(Fonts[0]);
  textSize_ = SizeWithin(settings->TextSize, 8, 400);
  textInk_ = ColourOr(settings->TextInk, {0xE5, 0x3E, 0x3E});
  textFill_ = ColourOr(settings->TextFill, {0xFF, 0xFF, 0xFF});
  textBackground_ = settings->TextBackground;
  textBold_ = settings->TextBold;
  textItalic_ = settings->TextItalic;
  textUnderline_ = settings->TextUnderline;
  textAlign_ = EnumOr(settings->TextAlign, pelmorant::TextAlign::Left);
  textEffect_ = EnumOr(settings->TextEffect, pelmorant::TextEffect::None);
  numberFill_ = ColourOr(settings->NumberFill, {0x0A, 0x6C, 0xFF});
  numberOutline_ = ColourOr(settings->NumberOutline, {0xFF, 0xFF, 0xFF});
  calloutFill_ = ColourOr(settings->CalloutFill, {0xFF, 0xFF, 0xFF});
  calloutInk_ = ColourOr(settings->CalloutInk, {0x1A, 0x1A, 0x1A});
  calloutShape_ = EnumOr(settings->CalloutShape, pelmorant::CalloutShape::Rounded);
  numberSize_ = SizeWithin(settings->NumberSize, 8, 400);
  calloutSize_ = SizeWithin(settings->CalloutSize, 8, 400);
  blurStyle_ = EnumOr(settings->BlurStyle, PhotoBlurStyle::Blur);
  recentColors_.clear();
  if (settings->RecentColors) {
    for (const std::string& text : *settings->RecentColors) {
      if (recentColors_.size() == 6) break;
      PhotoColor colour;
      if (!PhotoColor::TryParseHex(text, colour)) continue;
      if (std::find(recentColors_.begin(), recentColors_.end(), colour) != recentColors_.end()) continue;
      if (std::any_of(Palette.begin(), Palette.end(), [&](const PaletteColor& p) { return p.Color == colour; })) {
        continue;
      }
      recentColors_.push_back(colour);
    }
  }
  lastToolSettings_ = ToolSettings();
  Notify({"BlurStyle", "RecentColors"});
  NotifyMarks();
}

void PhotoViewModel::ToolSettingsMayHaveChanged() {
  CheckThread("ToolSettingsMayHaveChanged");
  if (colorChoiceOpen_) return;
  PhotoToolSettings current = ToolSettings();
  if (lastToolSettings_ && SameSettings(*lastToolSettings_, current)) return;
  lastToolSettings_ = current;
  if (toolSettingsChanged_) toolSettingsChanged_(current);
}

bool PhotoViewModel::SameSettings(const PhotoToolSettings& a, const PhotoToolSettings& b) {
  PhotoToolSettings plainA = a;
  PhotoToolSettings plainB = b;
  plainA.Drawing = plainB.Drawing = nullptr;
  plainA.RecentColors = plainB.RecentColors = nullptr;
  static const std::vector<std::string> kNone;
  static const std::map<std::string, PhotoDrawSettings> kNoDrawing;
  return plainA == plainB && (a.RecentColors ? *a.RecentColors : kNone) == (b.RecentColors ? *b.RecentColors : kNone) &&
         (a.Drawing ? *a.Drawing : kNoDrawing) == (b.Drawing ? *b.Drawing : kNoDrawing);
}

}  // namespace pelmorant
