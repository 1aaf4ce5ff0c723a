/*
 * Draws the pen pointer as a square of ARGB pixels, row by row: a cross in the ink colour with a
 * one-pixel outline, and zero elsewhere. CursorPixels asks OnPointerCross about each pixel, then
 * about its neighbours.
 */
#include <algorithm>
#include <cstdlib>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

constexpr std::uint32_t kPointerOpaque = 0xFF000000;
constexpr std::uint32_t kPointerWhite = 0xFFFFFFFF;

// On the pen pointer's cross: the centre block, or a 2-pixel arm from 3 pixels off the centre out
// to `reach`.
bool OnPointerCross(std::int32_t x, std::int32_t y, std::int32_t c, std::int32_t reach) {
  // The lines are two pixels thick, at c - 1 and c. With c = 16 and reach 14, the row's arms cover
  // x 2 to 13 and 19 to 30.
  const bool onRow = y == c - 1 || y == c;
  const bool onColumn = x == c - 1 || x == c;
  const auto onArm = [&](std::int32_t offset) { return std::abs(offset) > 2 && std::abs(offset) <= reach; };
  return (onRow && onColumn) || (onRow && onArm(x - c)) || (onColumn && onArm(y - c));
}

}  // namespace

std::vector<std::uint32_t> ScreenInk::CursorPixels(std::uint32_t argb, std::int32_t size) {
  if (size <= 0) return {};
  const std::int32_t c = size / 2;
  // Stopping two short of the half size leaves room for the outline inside the square.
  const std::int32_t reach = std::min(c - 2, 14);
  const std::uint32_t ink = argb | kPointerOpaque;
  // Opaque black ink gets a white outline, since a black one would merge with it.
  const std::uint32_t outline = argb == kPointerOpaque ? kPointerWhite : kPointerOpaque;
  const auto onCross = [&](std::int32_t x, std::int32_t y) { return OnPointerCross(x, y, c, reach); };
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      std::uint32_t& pixel = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + x];
      if (onCross(x, y)) {
        pixel = ink;
        continue;
      }
      // A pixel off the cross joins the outline if one of its eight neighbours is on it; the test
      // for zero ends the search after the first hit.
      for (std::int32_t dy = -1; dy <= 1 && pixel == 0; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
          if (onCross(x + dx, y + dy)) {
            pixel = outline;
            break;
          }
        }
      }
    }
  }
  return pixels;
}

}  // namespace pelmorant
