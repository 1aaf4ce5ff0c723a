/*
 * Builds the repeated markup messages by handing each call on to the Kinds function of the same
 * name, with Kinds::Author::Repeat(to, from) as the author part. Nothing is stored, checked or
 * rounded here; the values go on just as the caller gave them.
 */
#include "model/markup/MarkupCatchUpWire.h"

#include "model/markup/MarkupKinds.h"

namespace pelmorant::MarkupWire::CatchUp {
std::string Down(std::int32_t to, std::int32_t from, std::int32_t id, float x, float y, float width, bool fade) {
  return Kinds::Down(Kinds::Author::Repeat(to, from), id, x, y, width, fade);
}

std::string Pts(std::int32_t to, std::int32_t from, std::int32_t id, std::span<const InkPoint> points) {
  return Kinds::Pts(Kinds::Author::Repeat(to, from), id, points);
}

std::string Up(std::int32_t to, std::int32_t from, std::int32_t id) {
  return Kinds::Up(Kinds::Author::Repeat(to, from), id);
}

std::string Text(std::int32_t to, std::int32_t from, std::int32_t id, float x, float y, float size,
                 std::string_view text) {
  return Kinds::Text(Kinds::Author::Repeat(to, from), id, x, y, size, text);
}

}  // namespace pelmorant::MarkupWire::CatchUp
