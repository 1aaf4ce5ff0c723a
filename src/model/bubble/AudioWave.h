#pragma once

#include <cstdint>
#include <span>

namespace pelmorant::AudioWave {

// The glowing sound-wave bar: three sine waves across `width` x `height` premultiplied BGRA
// pixels (rows without gaps), their height following `level` (0..1, NaN 0) and moving with
// `phase` (radians), tapering to the centre line at both ends. Nothing for an empty bar.
void Render(std::span<std::uint8_t> bgra, int width, int height, double level, double phase);

// The shown level after `dt` seconds toward `target` (0..1, NaN 0): rising with a time constant
// of 0.03 s, falling with 0.35 s; dt <= 0 keeps `current`.
double Follow(double current, double target, double dt);

// The phase advances 4 radians a second and wraps here, where every wave is back in step.
inline constexpr double kPhasePerSecond = 4;
inline constexpr double kPhaseWrap = 62.83185307179586;

}  // namespace pelmorant::AudioWave
