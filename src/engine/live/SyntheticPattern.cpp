#include "engine/live/SyntheticPattern.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "model/frames/Nv12Frame.h"
#include "model/frames/PixelAreas.h"

namespace pelmorant::SyntheticPattern {
namespace {

constexpr RgbaColor kBackground{0.1f, 0.2f, 0.35f, 1};
constexpr int kBarTop = 864;
constexpr int kBarWidth = 48;
constexpr int kBarStep = 16;
constexpr int kBarTravel = 1872;
constexpr int kSquare = 64;
constexpr int kBits = 24;
constexpr std::uint8_t kLight = 235;
constexpr std::uint8_t kDark = 16;
constexpr std::uint8_t kNeutralChroma = 128;

}  // namespace

void Render(Nv12TextRenderer& renderer, std::span<std::uint8_t> frame, std::uint64_t n) {
  // The text is formatted into a buffer on the stack: a frame allocates nothing.
  constexpr std::string_view kHeading = "Pelmorant test pattern\nframe ";
  std::array<char, 64> text{};  // the heading and the 20 digits of the largest n
  char* const digits = std::copy(kHeading.begin(), kHeading.end(), text.data());
  const char* end = std::to_chars(digits, text.data() + text.size(), n).ptr;
  // (16 n) mod 1872, without overflowing for any n: 1872 is 117 steps.
  const std::size_t bar = std::size_t(kBarStep) * std::size_t(n % (kBarTravel / kBarStep));
  // The card is kept in the frame between calls: only the text's changes and the bar's old
  // place are drawn again. A square the card left alone holds what the last call into this
  // frame drew there, whole, so it is drawn again only when its bit differs.
  const PixelRect rewritten =
      renderer.Update(std::string_view(text.data(), std::size_t(end - text.data())), kBackground, frame,
                      {PixelRect{static_cast<int>(bar), kBarTop, kBarWidth, kNv12Height - kBarTop}});
  for (int y = kBarTop; y < kNv12Height; ++y) {
    std::fill_n(frame.data() + std::size_t(y) * kNv12Pitch + bar, kBarWidth, kLight);
  }
  for (int j = 0; j < kBits; ++j) {
    const std::uint8_t luma = (n >> j) & 1 ? kLight : kDark;
    const std::size_t left = std::size_t(kSquare) * std::size_t(j);
    const bool kept = !PixelAreas::Overlap(rewritten, {int(left), 0, kSquare, kSquare});
    if (kept && frame[left] == luma) continue;
    for (int y = 0; y < kSquare; ++y) std::fill_n(frame.data() + std::size_t(y) * kNv12Pitch + left, kSquare, luma);
    for (int y = 0; y < kSquare / 2; ++y) {
      std::fill_n(frame.data() + kNv12LumaBytes + std::size_t(y) * kNv12Pitch + left, kSquare, kNeutralChroma);
    }
  }
}

}  // namespace pelmorant::SyntheticPattern
