#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pelmorant {

// The program icon with the output state's badge in its bottom-right quarter, as the tray and
// the title bar show it. Icons are 32x32 straight BGRA, 4 bytes a pixel, rows without gaps.
namespace StateBadge {

inline constexpr int kIconSize = 32;
inline constexpr std::size_t kIconBytes = kIconSize * kIconSize * 4;

// `icon` with the badge of `state` (an IndicatorKind number; any other number gets the grey disc)
// laid over a dark halo, each pixel covered by 4x4 samples. Throws std::invalid_argument when
// `icon` is not kIconBytes long.
std::vector<std::uint8_t> Draw(std::span<const std::uint8_t> icon, std::int32_t state);

}  // namespace StateBadge

}  // namespace pelmorant
