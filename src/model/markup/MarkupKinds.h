#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"
#include "model/json/JsonWriter.h"

// The member lists of the messages that several writers share, in their written order: the one
// place that knows them. The typed writers of MarkupWire.h, MarkupGuestWire.h, MarkupMirrorWire.h
// and MarkupCatchUpWire.h call these.
namespace pelmorant::MarkupWire::Kinds {

// Who writes a message and how its numbers go: "to" and "from" are written first when present,
// "rgb" last. Held values (the host's catch-up) are written as the single values they are; the
// others have their coordinates clamped to 0..1 and rounded to 4 decimals, widths and sizes
// rounded to 1 decimal.
struct Author {
  std::optional<std::int32_t> To;
  std::optional<std::int32_t> From;
  std::optional<InkColor> Color;
  bool Held = false;

  // A guest: neither "to" nor "from" (the relay adds "from").
  static Author Guest() { return {}; }
  // The host about an author: its own ink (from 0, with its colour) or a notice about a guest.
  static Author Host(std::int32_t from, std::optional<InkColor> color = std::nullopt) {
    Author author;
    author.From = from;
    author.Color = color;
    return author;
  }
  // The host's catch-up: to one guest, repeating an author's markup as held.
  static Author Repeat(std::int32_t to, std::int32_t from) {
    Author author;
    author.To = to;
    author.From = from;
    author.Held = true;
    return author;
  }
};

// Writes "t".
void Kind(JsonWriter& out, std::string_view kind);
// A message of only "t".
std::string OnlyKind(std::string_view kind);

std::string Down(const Author& author, std::int32_t id, double x, double y, double width, bool fade);
// Throws std::invalid_argument for no points or more than 1,000: longer runs go in pieces.
std::string Pts(const Author& author, std::int32_t id, std::span<const InkPoint> points);
std::string Up(const Author& author, std::int32_t id);
// "v" passes MarkupWire::Text.
std::string Text(const Author& author, std::int32_t id, double x, double y, double size, std::string_view text);
// A message whose own members are only "x" and "y": "wave", and the guest's "ptr".
std::string Spot(const Author& author, std::string_view kind, double x, double y);

}  // namespace pelmorant::MarkupWire::Kinds
