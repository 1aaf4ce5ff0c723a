/*
 * Builds the messages that several writers share, so that member order and number format are
 * settled in one place. Each writer puts Head first, then its own members, then Tail, and the
 * Author passed in decides which address and colour members appear and how numbers are written.
 */
#include "model/markup/MarkupKinds.h"

#include <stdexcept>

#include "model/markup/MarkupWire.h"

namespace pelmorant::MarkupWire::Kinds {
namespace {

constexpr std::size_t kMaxPointsPerMessage = 1'000;

// An absent "to" or "from" is left out, not written as null, so a guest's message has only "t"
// here.
void Head(JsonWriter& out, std::string_view kind, const Author& author) {
  Kind(out, kind);
  if (author.To) {
    out.Name("to");
    out.Integer(*author.To);
  }
  if (author.From) {
    out.Name("from");
    out.Integer(*author.From);
  }
}

void Tail(JsonWriter& out, const Author& author) {
  if (!author.Color) return;
  out.Name("rgb");
  out.String(Rgb(*author.Color));
}

void Id(JsonWriter& out, std::int32_t id) {
  out.Name("id");
  out.Integer(id);
}

void CoordinateValue(JsonWriter& out, const Author& author, double value) {
  if (author.Held) {
    out.Single(static_cast<float>(value));
  } else {
    out.Decimal(CoordinateUnits(value), 4);
  }
}

void Position(JsonWriter& out, const Author& author, double x, double y) {
  out.Name("x");
  CoordinateValue(out, author, x);
  out.Name("y");
  CoordinateValue(out, author, y);
}

// A width or a text size.
void Measure(JsonWriter& out, const Author& author, std::string_view name, double value) {
  out.Name(name);
  if (author.Held) {
    out.Single(static_cast<float>(value));
  } else {
    out.Double(Round(value, 1));
  }
}

}  // namespace

void Kind(JsonWriter& out, std::string_view kind) {
  out.Name("t");
  out.String(kind);
}

std::string OnlyKind(std::string_view kind) {
  return Write([&](JsonWriter& out) { Kind(out, kind); });
}

std::string Down(const Author& author, std::int32_t id, double x, double y, double width, bool fade) {
  return Write([&](JsonWriter& out) {
    Head(out, "down", author);
    Id(out, id);
    Position(out, author, x, y);
    Measure(out, author, "w", width);
    out.Name("fade");
    out.Boolean(fade);
    Tail(out, author);
  });
}

std::string Pts(const Author& author, std::int32_t id, std::span<const InkPoint> points) {
  // Checked before any writing starts, so a refused call leaves no partial message.
  if (points.empty() || points.size() > kMaxPointsPerMessage) {
    throw std::invalid_argument("points: 1 to 1,000 points go in one message");
  }
  return Write([&](JsonWriter& out) {
    Head(out, "pts", author);
    Id(out, id);
    out.Name("p");
    out.BeginArray();
    // The points form one flat list of x and y in turn: (0.1, 0.2) and (0.3, 0.4) give 0.1, 0.2,
    // 0.3, 0.4.
    for (const InkPoint point : points) {
      CoordinateValue(out, author, point.X);
      CoordinateValue(out, author, point.Y);
    }
    out.EndArray();
    Tail(out, author);
  });
}

std::string Up(const Author& author, std::int32_t id) {
  return Write([&](JsonWriter& out) {
    Head(out, "up", author);
    Id(out, id);
    Tail(out, author);
  });
}

std::string Text(const Author& author, std::int32_t id, double x, double y, double size, std::string_view text) {
  return Write([&](JsonWriter& out) {
    Head(out, "text", author);
    Id(out, id);
    Position(out, author, x, y);
    Measure(out, author, "s", size);
    out.Name("v");
    // The qualifier is needed, because a plain Text would find this namespace's own writer.
    out.String(MarkupWire::Text(text));
    Tail(out, author);
  });
}

std::string Spot(const Author& author, std::string_view kind, double x, double y) {
  return Write([&](JsonWriter& out) {
    Head(out, kind, author);
    Position(out, author, x, y);
    Tail(out, author);
  });
}

}  // namespace pelmorant::MarkupWire::Kinds
