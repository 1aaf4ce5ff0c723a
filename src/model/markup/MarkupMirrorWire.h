#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"

// The messages of the host's own ink, mirrored to the guests: "from" 0 first and the ink's colour
// as "rgb" last. Coordinates are clamped to 0..1 and rounded to 4 decimals; widths and sizes
// (already divided by the monitor scale) rounded to 1 decimal. The mirror's "clear" and "up" are
// MarkupWire::Cleared(0) and MarkupWire::Up(0, id).
namespace pelmorant::MarkupWire::Mirror {

std::string Down(std::int32_t id, double x, double y, double width, bool fade, InkColor color);
// 1 to 1,000 points (std::invalid_argument otherwise).
std::string Pts(std::int32_t id, std::span<const InkPoint> points);
// "del": the host's stroke and text with that id are gone.
std::string Del(std::int32_t id);
// "v" passes MarkupWire::Text.
std::string Text(std::int32_t id, double x, double y, double size, std::string_view text, InkColor color);
std::string Wave(double x, double y, InkColor color);

}  // namespace pelmorant::MarkupWire::Mirror
