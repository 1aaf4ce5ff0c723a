// Real GIF and WebP files decoded by the picture codec layer and turned into overlay frames.
#include <gtest/gtest.h>

#include "model/overlays/GifCanvas.h"
#include "model/overlays/OverlayAnimation.h"
#include "platform/picture/GifFrames.h"
#include "platform/picture/WebpFrames.h"
#include "support/GifWriter.h"
#include "support/TempFolder.h"
#include "support/WebpWriter.h"

namespace pelmorant {
namespace {

using testing::GifTestFrame;
using testing::kGifTestColours;

// Index 0 is transparent in every frame below; 1 red, 2 blue, 3 green.

// Every frame of the GIF laid on one canvas, as letters: . clear, R, B, G.
std::vector<std::vector<std::string>> Compose(const std::filesystem::path& path) {
  const GifFrames gif(path);
  GifCanvas canvas(gif.ScreenWidth(), gif.ScreenHeight());
  std::vector<std::vector<std::string>> pictures;
  std::vector<std::uint8_t> bgra;
  for (std::int32_t i = 0; i < gif.FrameCount(); ++i) {
    const auto info = gif.Info(i);
    gif.Decode(i, bgra);
    const auto whole = canvas.Apply(bgra, info.Width, info.Height, info.Left, info.Top, info.Disposal);
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < canvas.Height(); ++y) {
      std::string row;
      for (std::int32_t x = 0; x < canvas.Width(); ++x) {
        const auto* p = &whole[(static_cast<std::size_t>(y) * canvas.Width() + x) * 4];
        row += p[3] == 0 ? '.' : p[2] == 255 ? 'R' : p[0] == 255 ? 'B' : p[1] == 255 ? 'G' : '?';
      }
      rows.push_back(row);
    }
    pictures.push_back(rows);
  }
  return pictures;
}

std::vector<std::uint8_t> Solid(int count, std::uint8_t index) { return std::vector<std::uint8_t>(count, index); }

TEST(OverlayPictureFilesTest, GifDisposalMethodsComposeToTheExpectedFrames) {
  testing::TempFolder folder;
  const auto path = folder / "disposals.gif";
  testing::WriteGif(path, 4, 3, kGifTestColours,
                    {
                        GifTestFrame{0, 0, 4, 3, Solid(12, 1), 10, 1, 0},  // red background, kept
                        GifTestFrame{1, 0, 2, 2, Solid(4, 2), 10, 3, 0},   // blue, then restore to previous
                        GifTestFrame{0, 2, 2, 1, Solid(2, 3), 10, 2, 0},   // green, then restore to background
                        GifTestFrame{3, 0, 1, 1, {0}, 10, 1, 0},           // transparent pixel: changes nothing
                        GifTestFrame{2, 1, 2, 2, {2, 0, 0, 2}, 10, 1, 0},  // blue corners over red
                    });
  const std::vector<std::vector<std::string>> expected = {
      {"RRRR", "RRRR", "RRRR"}, {"RBBR", "RBBR", "RRRR"}, {"RRRR", "RRRR", "GGRR"},  // the blue frame was undone
      {"RRRR", "RRRR", "..RR"},  // the green frame's place was cleared
      {"RRRR", "RRBR", "..RB"},
  };
  EXPECT_EQ(Compose(path), expected);
}

TEST(OverlayPictureFilesTest, AnimatedWebpPlaysItsFramesWithTheirDelays) {
  testing::TempFolder folder;
  const auto path = folder / "moving.webp";
  std::vector<std::vector<std::uint8_t>> frames;
  for (const std::uint8_t grey : {40, 120, 200}) frames.push_back({grey, grey, grey, 255, grey, grey, grey, 255});
  testing::WriteAnimatedWebp(path, 2, 1, frames, {50, 120, 30});

  WebpFrames webp(path);
  std::vector<std::optional<OverlayPlanes>> planes;
  std::vector<std::int32_t> delays;
  std::span<const std::uint8_t> bgra;
  std::int32_t delay = 0;
  while (webp.Next(bgra, delay)) {
    planes.push_back(OverlayPlanes::Create(bgra, webp.Width() * 4, webp.Width(), webp.Height(), 100, 100, 1.0));
    delays.push_back(delay);
  }
  const OverlayAnimation animation(std::move(planes), std::move(delays));
  EXPECT_EQ(animation.Delays(), (std::vector<std::int32_t>{50, 120, 30}));
  const auto lumaAt = [&](std::int64_t ms) { return animation.FrameAt(ms * 10'000)->LumaValue()[0] / 256; };
  const std::pair<std::int64_t, int> cases[] = {{0, 50},    {49, 50},   {50, 119}, {169, 119},
                                                {170, 188}, {199, 188}, {200, 50}};
  for (const auto& [ms, luma] : cases) EXPECT_EQ(lumaAt(ms), luma) << ms << " ms";
}

TEST(OverlayPictureFilesTest, AnAnimationOverTheBudgetIsRefusedBeforeDecoding) {
  testing::TempFolder folder;
  const auto twenty = folder / "twenty.gif";
  testing::WriteGif(twenty, 2, 2, kGifTestColours,
                    std::vector<GifTestFrame>(20, GifTestFrame{0, 0, 2, 2, Solid(4, 1), 4}));
  EXPECT_EQ(OverlayAnimation::CheckBudget(1000, 1000, GifFrames::CountFrames(twenty), 134'217'728),
            "This animation is too big: 1000x1000 with 20 frames needs 190 MB (the limit is 128 MB); the largest that "
            "fits is 819x819.");
  const auto many = folder / "many.gif";
  testing::WriteGif(many, 1, 1, kGifTestColours, std::vector<GifTestFrame>(1001, GifTestFrame{0, 0, 1, 1, {1}, 4}));
  EXPECT_EQ(OverlayAnimation::CheckBudget(10, 10, GifFrames::CountFrames(many), 134'217'728),
            "This animation has too many frames: 1001 frames (the limit is 1000).");
}

}  // namespace
}  // namespace pelmorant
