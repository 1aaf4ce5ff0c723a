#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/ink/InkPoint.h"

// The messages a guest writes. A guest never writes "from" or "to": the relay adds "from". Its
// coordinates are clamped to 0..1 and rounded to 4 decimals, its widths rounded to 1 decimal.
namespace pelmorant::MarkupWire::Guest {

// "join" with the name (passed through MarkupWire::Name) and "v" 1.
std::string Join(std::string_view name);
// "resume" with the session token.
std::string Resume(std::string_view token);
const std::string& Got();  // {"t":"got"}
std::string Down(std::int32_t id, double x, double y, double width, bool fade);
// 1 to 1,000 points (std::invalid_argument otherwise).
std::string Pts(std::int32_t id, std::span<const InkPoint> points);
std::string Up(std::int32_t id);
// "ptr" with the pointer's position over the picture.
std::string Pointer(double x, double y);
const std::string& PointerLeft();  // {"t":"ptr"}: the pointer left the picture
std::string Wave(double x, double y);
// "text" with size 32 and "v" passed through MarkupWire::Text.
std::string Text(std::int32_t id, double x, double y, std::string_view text);
const std::string& Clear();  // {"t":"clear"}
// "color": asks for the palette colour with that number.
std::string Color(std::int32_t color);

}  // namespace pelmorant::MarkupWire::Guest
