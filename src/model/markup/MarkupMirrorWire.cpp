/*
 * Writes the host's own markup for the guests, with "from" 0 and mostly through the shared Kinds
 * writers. Down, Text and Wave carry the ink colour, which the reading side requires from the
 * host.
 */
#include "model/markup/MarkupMirrorWire.h"

#include "model/markup/MarkupKinds.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant::MarkupWire::Mirror {
namespace {

constexpr std::int32_t kHost = 0;

}  // namespace

std::string Down(std::int32_t id, double x, double y, double width, bool fade, InkColor color) {
  return Kinds::Down(Kinds::Author::Host(kHost, color), id, x, y, width, fade);
}

// No colour is passed, since the points join a stroke whose colour came with its "down".
std::string Pts(std::int32_t id, std::span<const InkPoint> points) {
  return Kinds::Pts(Kinds::Author::Host(kHost), id, points);
}

// One id serves for a stroke or a text; the reading guest removes both.
std::string Del(std::int32_t id) {
  return Write([&](JsonWriter& out) {
    Kinds::Kind(out, "del");
    out.Name("from");
    out.Integer(kHost);
    out.Name("id");
    out.Integer(id);
  });
}

std::string Text(std::int32_t id, double x, double y, double size, std::string_view text, InkColor color) {
  return Kinds::Text(Kinds::Author::Host(kHost, color), id, x, y, size, text);
}

std::string Wave(double x, double y, InkColor color) {
  return Kinds::Spot(Kinds::Author::Host(kHost, color), "wave", x, y);
}

}  // namespace pelmorant::MarkupWire::Mirror
