#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pelmorant::testing {

// Reads the synthetic test pattern back from a 1920x1080 luma plane (pitch 1920).

// The number the squares along the top carry (sampled at their middles).
inline int SquaresNumber(std::span<const std::uint8_t> luma) {
  int n = 0;
  for (int j = 0; j < 24; ++j) {
    if (luma[std::size_t(32) * 1920 + std::size_t(64 * j + 32)] == 235) n |= 1 << j;
  }
  return n;
}

// The left column of the bar in the bottom rows, or -1.
inline int BarColumn(std::span<const std::uint8_t> luma) {
  const std::size_t row = std::size_t(1000) * 1920;
  for (int x = 0; x < 1920; ++x) {
    if (luma[row + std::size_t(x)] == 235 && luma[row + std::size_t(x) + 47] == 235) return x;
  }
  return -1;
}

// True when every square is exactly light or dark, as in any pattern frame.
inline bool SquaresClear(std::span<const std::uint8_t> luma) {
  for (int j = 0; j < 24; ++j) {
    const std::uint8_t middle = luma[std::size_t(32) * 1920 + std::size_t(64 * j + 32)];
    if (middle != 235 && middle != 16) return false;
  }
  return true;
}

// The number of a whole pattern frame: every square is exactly light or dark and the bar stands
// where that number puts it. None for any other picture, and for a torn frame.
inline std::optional<int> WholePatternNumber(std::span<const std::uint8_t> luma) {
  if (!SquaresClear(luma)) return std::nullopt;
  const int n = SquaresNumber(luma);
  if (BarColumn(luma) != 16 * (n % 117)) return std::nullopt;
  return n;
}

// True for the top of one pattern frame over the bottom of another: clear squares and a bar,
// but not where the squares' number puts it.
inline bool TornPattern(std::span<const std::uint8_t> luma) {
  const int bar = BarColumn(luma);
  return SquaresClear(luma) && bar >= 0 && bar != 16 * (SquaresNumber(luma) % 117);
}

}  // namespace pelmorant::testing
