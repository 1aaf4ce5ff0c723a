#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/ink/InkPoint.h"

// The host's repeat of a guest's markup for a newly admitted or returning guest: "to" that guest,
// "from" the author it repeats, and the single values the host holds, written as they are.
namespace pelmorant::MarkupWire::CatchUp {

std::string Down(std::int32_t to, std::int32_t from, std::int32_t id, float x, float y, float width, bool fade);
// 1 to 1,000 points (std::invalid_argument otherwise).
std::string Pts(std::int32_t to, std::int32_t from, std::int32_t id, std::span<const InkPoint> points);
std::string Up(std::int32_t to, std::int32_t from, std::int32_t id);
// "v" passes MarkupWire::Text.
std::string Text(std::int32_t to, std::int32_t from, std::int32_t id, float x, float y, float size,
                 std::string_view text);

}  // namespace pelmorant::MarkupWire::CatchUp
