#include "model/bubble/AudioWave.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"

namespace pelmorant::AudioWave {
namespace {

struct Wave {
  double Cycles;
  double Speed;
  double Amplitude;
  double Weight;
};

constexpr Wave kWaves[] = {{2.5, 1.0, 1.0, 1.0}, {3.7, -1.3, 0.7, 0.8}, {1.6, 0.7, 0.55, 0.65}};

double Unit(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

std::uint8_t Byte(double value) { return static_cast<std::uint8_t>(std::clamp(RoundHalfEven(value), 0.0, 255.0)); }

}  // namespace

double Follow(double current, double target, double dt) {
  target = Unit(target);
  if (!(dt > 0)) return current;
  const double timeConstant = current < target ? 0.03 : 0.35;
  return target + std::exp(-dt / timeConstant) * (current - target);
}

void Render(std::span<std::uint8_t> bgra, int width, int height, double level, double phase) {
  if (width <= 0 || height <= 0) return;
  const std::size_t needed = std::size_t(width) * std::size_t(height) * 4;
  if (bgra.size() < needed) {
    throw ArgumentError("A " + std::to_string(width) + "x" + std::to_string(height) + " waveform needs " +
                            std::to_string(needed) + " bytes.",
                        "bgra");
  }
  level = Unit(level);
  const double sigma = std::max(1.5, height / 9.0);
  const double glowDivisor = 2 * sigma * sigma;
  const double centre = height / 2.0;
  const double amplitude = std::max(centre - 2.5, 0.0) * level;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  for (int i = 0; i < width; ++i) {
    const double p = (i + 0.5) / width;
    const double envelope = std::sin(std::numbers::pi * p);
    double lines[3];
    for (int w = 0; w < 3; ++w) {
      const Wave& wave = kWaves[w];
      lines[w] = centre - std::sin(wave.Cycles * kTwoPi * p + wave.Speed * phase) * wave.Amplitude * amplitude * envelope;
    }
    const double base[3] = {255, 220 - 130 * p, 180 * p};
    for (int r = 0; r < height; ++r) {
      double core = 0, glow = 0;
      for (int w = 0; w < 3; ++w) {
        const double t = std::abs(r + 0.5 - lines[w]);
        core = std::max(core, std::clamp(1.6 - t, 0.0, 1.0) * kWaves[w].Weight);
        glow += std::exp(-t * t / glowDivisor) * kWaves[w].Weight * 0.45;
      }
      const double alpha = std::min(1.0, core + glow);
      const double white = core * 0.6;
      std::uint8_t* pixel = bgra.data() + (std::size_t(r) * width + i) * 4;
      for (int c = 0; c < 3; ++c) pixel[c] = Byte(((255 - base[c]) * white + base[c]) * alpha);
      pixel[3] = Byte(255 * alpha);
    }
  }
}

}  // namespace pelmorant::AudioWave
