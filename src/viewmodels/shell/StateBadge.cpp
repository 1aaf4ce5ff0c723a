/*
 * Paints a state badge onto a copy of the icon by supersampling. For each pixel of the
 * bottom-right quarter, Draw counts how many of sixteen sample points InBadge and InHalo accept,
 * then passes both counts as coverage to LayOver. The state number selects shape and colour; the
 * caller's icon is left unchanged.
 */
#include "viewmodels/shell/StateBadge.h"

#include <cmath>
#include <stdexcept>

#include "model/core/Rounding.h"
#include "viewmodels/main/IndicatorKind.h"

namespace pelmorant::StateBadge {
namespace {

struct BadgeColour {
  double Red, Green, Blue;
};

constexpr BadgeColour kHaloColour{30, 21, 69};
// Used on both axes. The round halo's radius of 6.75 spans 18.25 to 31.75, which fits the quarter
// from 16 to 32 that Draw visits.
constexpr double kBadgeCentre = 25;
// Samples per axis. The 0.0625 in Draw is one over this number squared, so the two must change
// together.
constexpr int kBadgeSamples = 4;

BadgeColour ColourOf(std::int32_t state) {
  switch (static_cast<IndicatorKind>(state)) {
    case IndicatorKind::Live:
      return {46, 158, 91};
    case IndicatorKind::StandIn:
      return {217, 45, 32};
    case IndicatorKind::Switching:
      return {224, 154, 16};
    default:
      return {128, 128, 128};
  }
}

bool InBadge(std::int32_t state, double dx, double dy) {
  const double r = std::sqrt(dx * dx + dy * dy);
  switch (static_cast<IndicatorKind>(state)) {
    case IndicatorKind::StandIn:
      return std::abs(dx) <= 4.75 && std::abs(dy) <= 4.75;
    case IndicatorKind::Switching:
      return r <= 5.5 && r >= 2.75;
    case IndicatorKind::CameraUnavailable:
      // A disc with a diagonal gap from top left to bottom right, where dx and dy are nearly
      // equal; the halo shows through the gap.
      return r <= 5.5 && std::abs(dx - dy) > 1.4;
    default:
      return r <= 5.5;
  }
}

bool InHalo(std::int32_t state, double dx, double dy) {
  if (static_cast<IndicatorKind>(state) == IndicatorKind::StandIn) return std::abs(dx) <= 6 && std::abs(dy) <= 6;
  return std::sqrt(dx * dx + dy * dy) <= 6.75;
}

std::uint8_t BadgeByte(double value) { return static_cast<std::uint8_t>(RoundHalfEven(value)); }

// Lays `colour` with coverage `a` over one straight-alpha BGRA pixel.
void LayOver(std::uint8_t* pixel, BadgeColour colour, double a) {
  // Leaving here also keeps o above zero, so the divisions below are defined.
  if (a <= 0) return;
  const double d = pixel[3] / 255.0;
  // The combined alpha, by which the colours are divided to keep them straight. Half coverage on a
  // clear pixel: d = 0 and o = 0.5, so the colour comes out whole and alpha is 127.5, rounded to
  // 128.
  const double o = (1 - a) * d + a;
  pixel[0] = BadgeByte((colour.Blue * a + pixel[0] * d * (1 - a)) / o);
  pixel[1] = BadgeByte((colour.Green * a + pixel[1] * d * (1 - a)) / o);
  pixel[2] = BadgeByte((colour.Red * a + pixel[2] * d * (1 - a)) / o);
  pixel[3] = BadgeByte(o * 255);
}

}  // namespace

std::vector<std::uint8_t> Draw(std::span<const std::uint8_t> icon, std::int32_t state) {
  if (icon.size() != kIconBytes) throw std::invalid_argument("icon");
  std::vector<std::uint8_t> pixels(icon.begin(), icon.end());
  const BadgeColour colour = ColourOf(state);
  for (int y = kIconSize / 2; y < kIconSize; ++y) {
    for (int x = kIconSize / 2; x < kIconSize; ++x) {
      int badge = 0, halo = 0;
      for (int i = 0; i < kBadgeSamples; ++i) {
        for (int j = 0; j < kBadgeSamples; ++j) {
          const double dx = x + (i + 0.5) / kBadgeSamples - kBadgeCentre;
          const double dy = y + (j + 0.5) / kBadgeSamples - kBadgeCentre;
          badge += InBadge(state, dx, dy);
          halo += InHalo(state, dx, dy);
        }
      }
      std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * kIconSize + x) * 4];
      // The halo goes down first and the badge covers its middle, which leaves a dark rim 1.25
      // pixels wide around disc and square alike.
      LayOver(pixel, kHaloColour, halo * 0.0625);
      LayOver(pixel, colour, badge * 0.0625);
    }
  }
  return pixels;
}

}  // namespace pelmorant::StateBadge
