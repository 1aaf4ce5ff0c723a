/*
 * Writes the messages a guest sends, each returned as finished text. Those for markup go through
 * the shared writers in Kinds with Author::Guest, which leaves out "to", "from" and "rgb", so a
 * guest states neither its id nor its colour. Join, Resume and Color have members of their own and
 * are written here.
 */
#include "model/markup/MarkupGuestWire.h"

#include "model/markup/MarkupKinds.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant::MarkupWire::Guest {
namespace {

constexpr double kTextSize = 32;

}  // namespace

std::string Join(std::string_view name) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "join");
    out.Name("name");
    out.String(MarkupWire::Name(name));
    out.Name("v");
    out.Integer(1);
  });
}

std::string Resume(std::string_view token) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "resume");
    out.Name("token");
    out.String(token);
  });
}

// Built at the first call and kept for the rest of the program, so the returned reference stays
// valid; PointerLeft and Clear do the same.
const std::string& Got() {
  static const std::string text = Kinds::OnlyKind("got");
  return text;
}

std::string Down(std::int32_t id, double x, double y, double width, bool fade) {
  return Kinds::Down(Kinds::Author::Guest(), id, x, y, width, fade);
}

std::string Pts(std::int32_t id, std::span<const InkPoint> points) {
  return Kinds::Pts(Kinds::Author::Guest(), id, points);
}

std::string Up(std::int32_t id) { return Kinds::Up(Kinds::Author::Guest(), id); }

std::string Pointer(double x, double y) { return Kinds::Spot(Kinds::Author::Guest(), "ptr", x, y); }

// A "ptr" without "x" and "y" is what tells a reader that the pointer is gone.
const std::string& PointerLeft() {
  static const std::string text = Kinds::OnlyKind("ptr");
  return text;
}

std::string Wave(double x, double y) { return Kinds::Spot(Kinds::Author::Guest(), "wave", x, y); }

std::string Text(std::int32_t id, double x, double y, std::string_view text) {
  return Kinds::Text(Kinds::Author::Guest(), id, x, y, kTextSize, text);
}

const std::string& Clear() {
  static const std::string text = Kinds::OnlyKind("clear");
  return text;
}

std::string Color(std::int32_t color) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "color");
    out.Name("c");
    out.Integer(color);
  });
}

}  // namespace pelmorant::MarkupWire::Guest
