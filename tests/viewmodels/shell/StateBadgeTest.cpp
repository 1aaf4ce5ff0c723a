#include "viewmodels/shell/StateBadge.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace pelmorant {
namespace {

using Bgra = std::array<int, 4>;

Bgra PixelAt(const std::vector<std::uint8_t>& pixels, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * StateBadge::kIconSize + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// A base icon whose pixels differ everywhere, with a transparent bottom-right quarter but for
// one opaque pixel at (31, 25).
std::vector<std::uint8_t> BaseIcon() {
  std::vector<std::uint8_t> icon(StateBadge::kIconBytes);
  for (std::size_t i = 0; i < icon.size(); ++i) icon[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (int y = 16; y < 32; ++y) {
    for (int x = 16; x < 32; ++x) {
      for (int c = 0; c < 4; ++c) icon[(y * 32 + x) * 4 + c] = 0;
    }
  }
  const std::size_t opaque = (25 * 32 + 31) * 4;
  icon[opaque] = 200, icon[opaque + 1] = 100, icon[opaque + 2] = 0, icon[opaque + 3] = 255;
  return icon;
}

TEST(StateBadgeTest, EachStateHasItsBadgeAtTheCentreOverTheHalo) {
  struct Case {
    std::int32_t State;
    Bgra Centre;  // (25, 25)
  };
  const std::vector<Case> cases = {
      {0, {91, 158, 46, 255}},    // Live: green disc
      {1, {32, 45, 217, 255}},    // StandIn: red square
      {2, {69, 21, 30, 255}},     // Switching: the ring leaves the halo at its centre
      {3, {69, 21, 30, 255}},     // CameraUnavailable: the diagonal gap runs through the centre
      {7, {128, 128, 128, 255}},  // any other number: grey disc
  };
  const std::vector<std::uint8_t> base = BaseIcon();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.State);
    const std::vector<std::uint8_t> icon = StateBadge::Draw(base, c.State);
    EXPECT_EQ(PixelAt(icon, 25, 25), c.Centre);
    // Outside the bottom-right quarter nothing changes.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (x < 16 || y < 16) {
          ASSERT_EQ(PixelAt(icon, x, y), PixelAt(base, x, y)) << x << "," << y;
        }
      }
    }
    // Far from the badge the quarter stays as it was.
    EXPECT_EQ(PixelAt(icon, 16, 16), PixelAt(base, 16, 16));
  }
}

TEST(StateBadgeTest, EdgePixelsMixByCoverageRoundingHalvesToEven) {
  const std::vector<std::uint8_t> icon = StateBadge::Draw(BaseIcon(), 0);
  // (30, 25): all 16 samples in the halo, the 8 of the two left columns in the disc: the green
  // laid at 0.5 over the opaque halo; green's 89.5 rounds to 90.
  EXPECT_EQ(PixelAt(icon, 30, 25), (Bgra{80, 90, 38, 255}));
  // (31, 25) over an opaque pixel: 12 of 16 samples in the halo; red's 22.5 rounds to 22.
  EXPECT_EQ(PixelAt(icon, 31, 25), (Bgra{102, 41, 22, 255}));
  // (25, 31) over a transparent pixel: the halo's colour at 12/16 coverage, alpha 191.25 -> 191.
  EXPECT_EQ(PixelAt(icon, 25, 31), (Bgra{69, 21, 30, 191}));
}

TEST(StateBadgeTest, RefusesAnIconOfAnotherSize) {
  EXPECT_THROW(StateBadge::Draw(std::vector<std::uint8_t>(16 * 16 * 4), 0), std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
