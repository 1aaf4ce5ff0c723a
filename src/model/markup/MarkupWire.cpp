#include "model/markup/MarkupWire.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "model/core/EnumMembers.h"
#include "model/core/Rounding.h"
#include "model/text/TextChecks.h"
#include "model/ink/ScreenInk.h"
#include "model/markup/MarkupKinds.h"
#include "model/text/Utf16Units.h"
#include "model/text/Utf8.h"

namespace pelmorant::MarkupWire {
namespace {

constexpr std::size_t kNameUnits = 40;
constexpr std::size_t kTextUnits = 500;
constexpr std::size_t kPaletteNameUnits = 20;
constexpr std::size_t kMaxPointNumbers = 2'000;

bool IsControl(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// `text` without the control characters `drop` picks; invalid UTF-8 becomes U+FFFD.
template <typename Drop>
std::string WithoutControls(std::string_view text, Drop drop) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = DecodeUtf8(text, pos);
    if (drop(c)) continue;
    if (c == kReplacementCharacter) {
      AppendUtf8(out, c);
    } else {
      out.append(text, start, pos - start);
    }
  }
  return out;
}

void Member(JsonWriter& out, std::string_view name, std::int64_t value) {
  out.Name(name);
  out.Integer(value);
}

void Member(JsonWriter& out, std::string_view name, std::string_view value) {
  out.Name(name);
  out.String(value);
}

void ColorMembers(JsonWriter& out, InkColor color) {
  Member(out, "rgb", Rgb(color));
  Member(out, "color", static_cast<std::int32_t>(color));
}

std::string_view DenyText(DenyReason why) {
  switch (why) {
    case DenyReason::Full:
      return "full";
    case DenyReason::Timeout:
      return "timeout";
    case DenyReason::Late:
      break;
  }
  return "late";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Name(std::string_view name) {
  const std::string filtered = WithoutControls(name, IsControl);
  return std::string(TrimWhiteSpace(CutToUtf16Units(TrimWhiteSpace(filtered), kNameUnits)));
}

std::string Text(std::string_view text) {
  const std::string filtered = WithoutControls(text, [](char32_t c) { return c != '\n' && IsControl(c); });
  return std::string(CutToUtf16Units(filtered, kTextUnits));
}

std::string PaletteName(std::string_view name) { return std::string(CutToUtf16Units(name, kPaletteNameUnits)); }

float TextSize(float size) {
  if (!(size > 12)) return 12;
  if (size >= 120) return 120;
  return static_cast<float>(12 + 4 * std::floor((static_cast<double>(size) - 12) / 4 + 0.5));
}

std::string Rgb(InkColor color) { return fmt::format("#{:06X}", ScreenInk::Argb(color) & 0xFFFFFF); }

double Round(double value, int decimals) {
  static constexpr double kScales[] = {1, 10, 100, 1'000, 10'000};
  if (decimals < 0 || decimals >= static_cast<int>(std::size(kScales))) throw std::invalid_argument("decimals: 0 to 4");
  const double scale = kScales[decimals];
  return RoundHalfEven(value * scale) / scale;
}

std::int32_t CoordinateUnits(double value) {
  return RoundHalfEvenToInt((!(value > 0) ? 0 : value < 1 ? value : 1) * 10'000);
}

double Coordinate(double value) { return CoordinateUnits(value) / 10'000.0; }

std::string Allow(std::int32_t to, InkColor color) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "allow");
    Member(out, "to", to);
    Member(out, "color", static_cast<std::int32_t>(color));
    Member(out, "rgb", Rgb(color));
  });
}

std::string Deny(std::int32_t to, std::optional<DenyReason> why) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "deny");
    Member(out, "to", to);
    if (why) Member(out, "why", DenyText(*why));
  });
}

std::string Remove(std::int32_t to) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "remove");
    Member(out, "to", to);
  });
}

std::string Draw(std::int32_t to, bool on) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "draw");
    Member(out, "to", to);
    out.Name("on");
    out.Boolean(on);
  });
}

std::string Cleared(std::int32_t from) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "clear");
    Member(out, "from", from);
  });
}

std::string Up(std::int32_t from, std::int32_t id) { return Kinds::Up(Kinds::Author::Host(from), id); }

std::string HidePointer(std::int32_t from) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "ptr");
    Member(out, "from", from);
  });
}

std::string Roster(std::span<const RosterMember> members, InkColor hostColor) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "guests");
    Member(out, "host", static_cast<std::int32_t>(hostColor));
    out.Name("list");
    out.BeginArray();
    for (const RosterMember& member : members) {
      out.BeginObject();
      Member(out, "id", member.Id);
      Member(out, "name", Name(member.Name));
      ColorMembers(out, member.Color);
      out.EndObject();
    }
    out.EndArray();
    out.Name("colors");
    out.BeginArray();
    for (const auto& [color, name] : EnumMembers<InkColor>::All) {
      out.BeginObject();
      Member(out, "name", name);
      Member(out, "rgb", Rgb(color));
      out.EndObject();
    }
    out.EndArray();
  });
}

std::string Aspect(std::int32_t width, std::int32_t height, float scale) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "aspect");
    Member(out, "w", width);
    Member(out, "h", height);
    if (scale != 1) {
      out.Name("scale");
      out.Double(Round(scale, 3));
    }
  });
}

const std::string& End() {
  static const std::string text = Kinds::OnlyKind("end");
  return text;
}

const std::string& Code() {
  static const std::string text = Kinds::OnlyKind("code");
  return text;
}

std::optional<std::string_view> String(const MarkupElement& element, std::string_view name) {
  const auto member = element.Member(name);
  return member ? member->String() : std::nullopt;
}

std::optional<float> Number(const MarkupElement& element, std::string_view name, double min, double max) {
  const auto member = element.Member(name);
  return member ? member->Number(min, max) : std::nullopt;
}

std::optional<std::int32_t> Integer(const MarkupElement& element, std::string_view name, std::int32_t min,
                                    std::int32_t max) {
  const auto member = element.Member(name);
  return member ? member->Integer(min, max) : std::nullopt;
}

std::optional<bool> OptionalBool(const MarkupElement& element, std::string_view name) {
  const auto member = element.Member(name);
  return member ? member->Boolean() : std::optional<bool>(false);
}

std::optional<std::uint32_t> Rgb(const MarkupElement& element, std::string_view name) {
  const auto text = String(element, name);
  if (!text || text->size() != 7 || text->front() != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (const char c : text->substr(1)) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
  }
  return 0xFF000000 | rgb;
}

std::optional<std::vector<InkPoint>> Points(const MarkupElement& element) {
  const auto p = element.Member("p");
  if (!p) return std::nullopt;
  const std::size_t count = p->Size();
  if (count < 2 || count > kMaxPointNumbers || count % 2 != 0) return std::nullopt;
  std::vector<InkPoint> points;
  points.reserve(count / 2);
  for (std::size_t i = 0; i < count; i += 2) {
    const auto x = (*p)[i].Number(0, 1);
    const auto y = (*p)[i + 1].Number(0, 1);
    if (!x || !y) return std::nullopt;
    points.push_back({*x, *y});
  }
  return points;
}

}  // namespace pelmorant::MarkupWire
