#include "model/overlays/Overlay.h"

#include <utility>

#include <fmt/format.h>

#include "model/core/NumberText.h"
#include "model/core/Result.h"
#include "model/json/JsonRecord.h"
#include "model/text/TextChecks.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kMaxSide = 4096;
constexpr float kMaxFontSize = 1000;

std::optional<std::string> Problem(const Overlay& o) {
  if (!o.Id || IsBlank(*o.Id)) return "an Overlay needs an id";
  if (o.Width < 1 || o.Width > kMaxSide || o.Height < 1 || o.Height > kMaxSide) {
    return fmt::format("size {}x{} must be 1 to {} pixels each way", o.Width, o.Height, kMaxSide);
  }
  if (!(o.Opacity >= 0 && o.Opacity <= 1)) return "opacity " + ShortestText(o.Opacity) + " must be 0 to 1";
  switch (o.Kind) {
    case OverlayKind::Text: {
      if (!o.Text || o.Text->empty()) return "a text Overlay needs text";
      if (!(o.FontSize > 0 && o.FontSize <= kMaxFontSize)) {
        return fmt::format("font size {} must be above 0 and at most {}", ShortestText(o.FontSize), kMaxFontSize);
      }
      if (IsBlank(o.FontFamily)) return "a text Overlay needs a font family";
      std::array<std::uint8_t, 4> colour{};
      if (!Overlay::TryParseColor(o.Color, colour)) {
        return "colour \"" + o.Color + "\" must be #RRGGBB or #AARRGGBB";
      }
      return std::nullopt;
    }
    case OverlayKind::Image:
      if (!o.ImagePath || IsBlank(*o.ImagePath)) return "an image Overlay needs an image path";
      return std::nullopt;
  }
  return fmt::format("unknown Overlay kind {}", static_cast<std::int32_t>(o.Kind));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A new overlay with its place and opacity; every other member at its default.
Overlay Placed(std::string id, OverlayKind kind, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, double opacity) {
  Overlay overlay;
  overlay.Id = std::move(id);
  overlay.Kind = kind;
  overlay.X = x;
  overlay.Y = y;
  overlay.Width = width;
  overlay.Height = height;
  overlay.Opacity = opacity;
  return overlay;
}

}  // namespace

std::string OverlayKindName(OverlayKind kind) {
  if (const auto name = EnumName(kind)) return std::string(*name);
  return std::to_string(static_cast<std::int32_t>(kind));
}

Overlay Overlay::CreateText(std::string id, std::string text, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, float fontSize, double opacity) {
  auto overlay = Placed(std::move(id), OverlayKind::Text, x, y, width, height, opacity);
  overlay.Text = std::move(text);
  overlay.FontSize = fontSize;
  return overlay;
}

Overlay Overlay::CreateImage(std::string id, std::string imagePath, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, double opacity) {
  auto overlay = Placed(std::move(id), OverlayKind::Image, x, y, width, height, opacity);
  overlay.ImagePath = std::move(imagePath);
  return overlay;
}

std::optional<std::string> Overlay::Validate() const {
  const auto problem = Problem(*this);
  if (!problem) return std::nullopt;
  return "Overlay " + Id.value_or("") + ": " + *problem + ".";
}

bool Overlay::TryParseColor(std::string_view text, std::array<std::uint8_t, 4>& colour) {
  colour = {};
  if ((text.size() != 7 && text.size() != 9) || text.front() != '#') return false;
  std::uint32_t value = 0;
  for (const char c : text.substr(1)) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  if (text.size() == 7) value |= 0xFF000000u;
  colour = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return true;
}

std::string Overlay::ToString() const {
  using detail::TextForm;
  return "Overlay { Id = " + TextForm(Id) + ", Kind = " + OverlayKindName(Kind) + ", X = " + TextForm(X) +
         ", Y = " + TextForm(Y) + ", Width = " + TextForm(Width) + ", Height = " + TextForm(Height) +
         ", Opacity = " + ShortestText(Opacity) + ", Visible = " + TextForm(Visible) + ", Text = " + TextForm(Text) +
         ", FontFamily = " + FontFamily + ", FontSize = " + ShortestText(FontSize) + ", Color = " + Color +
         ", ImagePath = " + TextForm(ImagePath) + ", FollowsFace = " + TextForm(FollowsFace) +
         ", ReactsToFace = " + TextForm(ReactsToFace) + ", Climbs = " + TextForm(Climbs) + " }";
}

bool operator==(const Overlay& a, const Overlay& b) {
  return a.Id == b.Id && a.Kind == b.Kind && a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height &&
         SameNumber(a.Opacity, b.Opacity) && a.Visible == b.Visible && a.Text == b.Text &&
         a.FontFamily == b.FontFamily && SameNumber(a.FontSize, b.FontSize) && a.Color == b.Color &&
         a.ImagePath == b.ImagePath && a.FollowsFace == b.FollowsFace && a.ReactsToFace == b.ReactsToFace &&
         a.Climbs == b.Climbs;
}

const JsonRecord<Overlay>& DescribeJson(JsonTag<Overlay>) {
  static const auto record = JsonRecord<Overlay>()
                                 .Required("id", &Overlay::Id)
                                 .Required("kind", &Overlay::Kind)
                                 .Member("x", &Overlay::X)
                                 .Member("y", &Overlay::Y)
                                 .Member("width", &Overlay::Width)
                                 .Member("height", &Overlay::Height)
                                 .Member("opacity", &Overlay::Opacity)
                                 .Member("visible", &Overlay::Visible)
                                 .Member("text", &Overlay::Text)
                                 .Member("fontFamily", &Overlay::FontFamily)
                                 .Member("fontSize", &Overlay::FontSize)
                                 .Member("color", &Overlay::Color)
                                 .Member("imagePath", &Overlay::ImagePath)
                                 .Member("followsFace", &Overlay::FollowsFace)
                                 .Member("reactsToFace", &Overlay::ReactsToFace)
                                 .Member("climbs", &Overlay::Climbs);
  return record;
}

}  // namespace pelmorant

std::size_t std::hash<pelmorant::Overlay>::operator()(const pelmorant::Overlay& o) const noexcept {
  using pelmorant::detail::CombineHashes;
  using pelmorant::detail::HashOf;
  std::size_t h = HashOf(o.Id);
  for (const std::size_t part :
       {HashOf(static_cast<std::int32_t>(o.Kind)), HashOf(o.X), HashOf(o.Y), HashOf(o.Width), HashOf(o.Height),
        HashOf(o.Opacity), HashOf(o.Visible), HashOf(o.Text), HashOf(o.FontFamily),
        HashOf(o.FontSize), HashOf(o.Color), HashOf(o.ImagePath), HashOf(o.FollowsFace),
        HashOf(o.ReactsToFace), HashOf(o.Climbs)}) {
    h = CombineHashes(h, part);
  }
  return h;
}
